#!/usr/bin/env bash
# Ends runs on a folder of 200 images with every signal that ends a process
# from outside (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
# SIGXCPU, SIGVTALRM, SIGPROF, a real-time signal) and with SIGKILL, at random
# moments (once a random number of outputs has been written, whatever the speed
# of the build), and checks what they leave behind: the exit status of the
# signal (128 + its number); after any but SIGKILL no temporary file; after
# any of them, every output present is identical to that of an uninterrupted
# run, whose outputs all decode to whole images (a JPEG ending with FF D9, a
# PNG ending with its IEND chunk). The preloaded FAULT_SHIM makes every write
# and every rename of an output wait a little, so that the signals mostly land
# while temporary files exist, and so that a run lasts well beyond the moment
# its signal is sent: the renames come one at a time.
# Usage: interrupt.sh IMGB64_BINARY FAULT_SHIM
set -euo pipefail
# SIGQUIT and SIGXCPU would otherwise leave core files.
ulimit -c 0
binary=$(realpath "$1")
shim=$(realpath "$2")
fixtures=$(cd "$(dirname "$0")/../fixtures/cli" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
shopt -s nullglob dotglob
# A sanitized build must accept a library preloaded ahead of its runtime.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"

images=200
write_delay_us=2000
rounds=3

# shellcheck source=../support/image_folders.sh
source "$(dirname "$0")/../support/image_folders.sh"
make_template "$images"

# Whether a Base64 file decodes to a whole JPEG or PNG.
whole_image() {
  local tail
  tail=$(base64 -d "$1" | tail -c 12 | od -An -tx1 | tr -d ' \n')
  case $tail in
    *ffd9) return 0 ;;
    0000000049454e44ae426082) return 0 ;;
  esac
  return 1
}

make_folder "$work/reference"
"$binary" -dir "$work/reference/imagenes" >/dev/null
reference_outputs=("$work/reference/imagenes/"*.base64)
if ((${#reference_outputs[@]} != images)); then
  echo "FAIL: the uninterrupted run wrote ${#reference_outputs[@]} outputs" >&2
  exit 1
fi
for file in "${reference_outputs[@]}"; do
  whole_image "$file" || { echo "FAIL: $file is not a whole image" >&2; exit 1; }
done

# Records a failed check of the run in folder $1.
fail() {
  local dir=$1
  shift
  echo "FAIL: $*" >>"$dir/failures"
}

# Waits until folder $1 holds $2 outputs or process $3 has ended.
wait_for_outputs() {
  local outputs
  while kill -0 "$3" 2>/dev/null; do
    outputs=("$1/"*.base64)
    ((${#outputs[@]} >= $2)) && return
    sleep 0.002
  done
}

# One run ended by signal $1 once $2 outputs are written, in folder $3. Writes
# one result line, and any failed check to $3/failures.
interrupt_run() {
  local signal=$1 after=$2 dir=$3
  local number status=0 outputs=() left=() lost=0 where="SIG$1 after $2 outputs"
  number=$(kill -l "$signal")
  make_folder "$dir"
  env --default-signal FAULT_DIR="$dir/imagenes/" FAULT_DELAY_US="$write_delay_us" \
    LD_PRELOAD="$shim" "$binary" -dir "$dir/imagenes" >"$dir/out" 2>"$dir/err" &
  local pid=$!
  wait_for_outputs "$dir/imagenes" "$after" "$pid"
  kill -s "$signal" "$pid"
  wait "$pid" 2>/dev/null || status=$?
  outputs=("$dir/imagenes/"*.base64)
  # On a loaded machine the run may end before the signal is sent; it is then
  # only checked for whole outputs, and reported.
  if [ "$status" = 0 ] && ((${#outputs[@]} == images)); then
    touch "$dir/finished"
  elif [ "$status" != $((128 + number)) ]; then
    fail "$dir" "$where: exit status $status"
  fi
  left=("$dir/imagenes/".imgb64-*.tmp)
  if [ "$signal" != KILL ] && ((${#left[@]} > 0)); then fail "$dir" "$where: temporary file left: ${left[*]}"; fi
  # The outputs of the uninterrupted run are whole images, checked above.
  for file in "${outputs[@]}"; do
    if ! cmp -s "$file" "$work/reference/imagenes/${file##*/}"; then
      lost=$((lost + 1))
      fail "$dir" "$where: ${file##*/} is not the whole image of an uninterrupted run"
    fi
  done
  printf '%-8s %6d %7d %8d %10d %8d\n' "SIG$signal" "$after" "$status" "${#outputs[@]}" \
    "${#left[@]}" "$lost" >"$dir/result"
}

signals=(INT TERM HUP QUIT USR1 USR2 ALRM XCPU VTALRM PROF RTMIN+3 KILL)
for s in "${!signals[@]}"; do
  for round in $(seq 1 "$rounds"); do
    interrupt_run "${signals[s]}" $((1 + RANDOM % (images / 2))) "$work/runs/$s-$round" &
  done
done
wait

printf '%-8s %6s %7s %8s %10s %8s\n' signal after status outputs temporary lost
results=("$work/runs/"*/result)
cat "${results[@]}"
failures=("$work/runs/"*/failures)
if ((${#results[@]} != ${#signals[@]} * rounds)); then
  echo "FAIL: only ${#results[@]} runs finished" >&2
  exit 1
fi
for s in "${!signals[@]}"; do
  finished=("$work/runs/$s-"*/finished)
  if ((${#finished[@]} == rounds)); then
    echo "FAIL: every run ended before SIG${signals[s]} was sent" >&2
    exit 1
  elif ((${#finished[@]} > 0)); then
    echo "${#finished[@]} runs ended before SIG${signals[s]} was sent"
  fi
done
if ((${#failures[@]} > 0)); then
  cat "${failures[@]}" >&2
  exit 1
fi
echo "no temporary file after any signal but SIGKILL; every output present is whole"
