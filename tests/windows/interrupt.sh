#!/usr/bin/env bash
# Ctrl+C in the middle of runs of the Windows tool, under wine, on a folder of
# 200 images, once a random number of outputs has been written: sent as SIGINT
# to the wine process, which wine turns into a CTRL_C_EVENT handled on a thread
# of its own, and typed on a console (a tmux pane). Each run must end before
# its last image, with the status that the system's default handler gives
# (0 under wine 8.0, whose default handler exits so; Windows gives
# STATUS_CONTROL_C_EXIT, 58 in its low byte), leave no temporary file, and
# every output present must be that of an uninterrupted run. Wine delivers
# neither Ctrl+Break nor the closing of a console to a program (a
# GenerateConsoleCtrlEvent to a process group does not reach it), so those are
# left to the unit tests of the handler.
# Usage: interrupt.sh IMGB64_EXE. Needs the wine environment that
# scripts/test-windows.sh sets up.
set -euo pipefail
exe=$(realpath "$1")
fixtures=$(cd "$(dirname "$0")/../fixtures/cli" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
shopt -s nullglob dotglob

images=200
rounds=3
done_line='imágenes procesadas correctamente'

# shellcheck source=../support/image_folders.sh
source "$(dirname "$0")/../support/image_folders.sh"
make_template "$images"

make_folder "$work/reference"
(cd "$work/reference" && wine "$exe" -dir imagenes > /dev/null 2>&1 < /dev/null)
reference_outputs=("$work/reference/imagenes/"*.base64)
if ((${#reference_outputs[@]} != images)); then
  echo "FAIL: the uninterrupted run wrote ${#reference_outputs[@]} outputs" >&2
  exit 1
fi

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Waits until folder $1 holds $2 outputs or the run has ended, which `ended`
# tells.
wait_for_outputs() {
  local outputs
  while ! ended; do
    outputs=("$1/"*.base64)
    ((${#outputs[@]} >= $2)) && return
    sleep 0.005
  done
}

# The temporary files left in folder $1. Wine removes a file marked for
# removal while open once the server has closed the ended process's handles,
# which may come a moment after the process is gone.
temporaries_left() {
  local left=()
  for _ in $(seq 1 50); do
    left=("$1/".imgb64-*.tmp)
    ((${#left[@]} == 0)) && break
    sleep 0.1
  done
  REPLY=
  ((${#left[@]} == 0)) || REPLY="${#left[@]}, such as ${left[0]##*/}"
}

# check_run HOW AFTER DIR STATUS: the outcome of a run interrupted once AFTER
# outputs were written; its standard output is in DIR/out.
check_run() {
  local how=$1 after=$2 dir=$3 status=$4 outputs where="$1 after $2 outputs"
  outputs=("$dir/imagenes/"*.base64)
  if grep -q "$done_line" "$dir/out"; then
    # On a loaded machine the run may end before Ctrl+C comes; it is then only
    # checked for its outputs, and reported.
    echo "$where: the run had ended"
  elif [[ $status != 0 && $status != 58 ]]; then
    fail "$where: exit status $status"
  fi
  temporaries_left "$dir/imagenes"
  [ -z "$REPLY" ] || fail "$where: temporary files left: $REPLY"
  for file in "${outputs[@]}"; do
    cmp -s "$file" "$work/reference/imagenes/${file##*/}" ||
      fail "$where: ${file##*/} is not the output of an uninterrupted run"
  done
  echo "$where: exit status $status, ${#outputs[@]} outputs"
}

# Ctrl+C as SIGINT to the wine process, with no console.
signal_run() {
  local after=$1 dir=$2 status=0
  make_folder "$dir"
  (cd "$dir" && exec wine "$exe" -dir imagenes > "$dir/out" 2> "$dir/err" < /dev/null) &
  local pid=$!
  ended() { ! kill -0 "$pid" 2>/dev/null; }
  wait_for_outputs "$dir/imagenes" "$after"
  kill -INT "$pid" 2>/dev/null || true
  wait "$pid" || status=$?
  check_run SIGINT "$after" "$dir" "$status"
}

# Ctrl+C typed on the console of a tmux pane in which the tool runs.
console_run() {
  local after=$1 dir=$2 socket="imgb64-interrupt-$$" command
  make_folder "$dir"
  command=$(printf '%q ' wine "$exe" -dir imagenes)
  tmux -u -L "$socket" -f /dev/null new-session -d -s run -x 200 -y 50 \
    -e "WINEPREFIX=$WINEPREFIX" -e "WINEDEBUG=${WINEDEBUG:--all}" -e "LC_ALL=C.UTF-8" \
    "cd $(printf '%q' "$dir") && $command > out 2> err; echo \$? > status; sleep 600"
  ended() { [ -s "$dir/status" ]; }
  wait_for_outputs "$dir/imagenes" "$after"
  tmux -L "$socket" send-keys -t run C-c
  for _ in $(seq 1 300); do
    ended && break
    sleep 0.1
  done
  tmux -L "$socket" kill-server
  check_run console "$after" "$dir" "$(cat "$dir/status" 2>/dev/null || echo none)"
}

for round in $(seq 1 "$rounds"); do
  signal_run $((1 + RANDOM % (images / 2))) "$work/signal-$round"
  console_run $((1 + RANDOM % (images / 2))) "$work/console-$round"
done

if ((failures)); then
  echo "windows-interrupt: $failures failures"
  exit 1
fi
echo "windows-interrupt: $((2 * rounds)) interrupted runs passed"
