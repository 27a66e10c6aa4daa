#!/usr/bin/env bash
# Checks what scripts/pack-npm.sh puts in each package (tests/npm/pack_test.sh),
# then packs the npm packages with a Linux build of the tool as this machine's
# platform package, and the WebAssembly build where there is one, and installs
# and checks them offline (tests/npm/install_test.sh) against the same Linux
# build. A build without a link map beside it (not static) gets notices that
# say so.
# Usage: test-npm.sh [IMGB64_BINARY [WASM_ENTRY]]
#   (build/release/imgb64 and build/wasm/imgb64.js by default; scripts/test-wasm.sh
#   makes the latter)
set -euo pipefail
cd "$(dirname "$0")/.."
binary=${1:-build/release/imgb64}
wasm=${2:-build/wasm/imgb64.js}
[ -x "$binary" ] || { echo "test-npm.sh: $binary is missing: build it first (scripts/setup.sh does)" >&2; exit 1; }
host=$(node -p 'process.platform + "-" + process.arch')
case $host in
  linux-x64 | linux-arm64) ;;
  *) echo "test-npm.sh: $host has no Linux package to test" >&2; exit 1 ;;
esac
dist=$(mktemp -d)
trap 'rm -rf "$dist"' EXIT
tests/npm/pack_test.sh
notices=()
if [ ! -f "$(dirname "$binary")/imgb64.map" ]; then
  printf '%s\n' "This test package's imgb64 ($binary) is not linked statically: the release" \
    "packages carry the notices of the static builds (scripts/package.sh)." > "$dist/notices"
  notices=("$host-notices=$dist/notices")
fi
if [ -f "$wasm" ]; then
  notices+=("wasm32=$wasm")
else
  echo "test-npm.sh: $wasm is missing: the WebAssembly road is not tested (scripts/test-wasm.sh builds it)" >&2
fi
bash scripts/pack-npm.sh "$dist" "$host=$binary" "${notices[@]}" >/dev/null
tests/npm/install_test.sh "$binary" "$dist"
