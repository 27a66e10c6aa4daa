#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, ASan+UBSan) and runs each named
# target (all of them when none is named) for SECONDS seconds, one after the
# other, starting from its committed seed corpus in fuzz/corpus/<target>.
# New corpus entries and crash artifacts go to $IMGB64_FUZZ_WORK (default
# /tmp/imgb64-fuzz), so the committed corpus stays small. Exits non-zero when
# any target crashes, leaks, times out or runs out of memory.
set -euo pipefail
cd "$(dirname "$0")/.."

if (($# < 1)) || ! [[ $1 =~ ^[0-9]+$ ]]; then
  echo "usage: $0 SECONDS [TARGET...]" >&2
  exit 2
fi
seconds=$1
shift
targets=("$@")
((${#targets[@]})) || targets=(conversion_fuzzer flags_fuzzer tsout_fuzzer paths_fuzzer profile_fuzzer)
work=${IMGB64_FUZZ_WORK:-/tmp/imgb64-fuzz}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

status=0
for target in "${targets[@]}"; do
  options=(-max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1)
  if [[ $target == conversion_fuzzer ]]; then
    options+=(-max_len=65536 -dict=fuzz/image.dict)
  else
    options+=(-max_len=4096)
  fi
  mkdir -p "$work/$target" "$work/artifacts"
  echo "== $target: $seconds s"
  build/fuzz/fuzz/"$target" "${options[@]}" -artifact_prefix="$work/artifacts/$target-" \
    "$work/$target" "fuzz/corpus/$target" || status=1
done
exit "$status"
