#!/usr/bin/env bash
# The Windows tool writing to a real console, under wine: run in a detached tmux
# pane (a pseudo-terminal, so wine gives the program a console), the screen must
# show the Spanish texts intact. Had the UTF-8 bytes gone to the console as they
# are, its code page (437) would have turned "á" into "├í".
# Usage: console.sh IMGB64_EXE. Needs the wine environment that
# scripts/test-windows.sh sets up.
set -euo pipefail
exe=$(realpath "$1")
fixtures=$(cd "$(dirname "$0")/../fixtures" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

passed=0
failed=0

# on_console ARGS...: runs the tool in $work in a tmux pane and leaves the
# screen's text, without the blank lines at its end, in $screen and the exit
# status in $status.
on_console() {
  local socket="imgb64-console-$$" command raw=$work/.screen
  command=$(printf '%q ' wine "$exe" "$@")
  tmux -u -L "$socket" -f /dev/null new-session -d -s run -x 250 -y 150 \
    -e "WINEPREFIX=$WINEPREFIX" -e "WINEDEBUG=${WINEDEBUG:--all}" -e "LC_ALL=C.UTF-8" \
    "cd $(printf '%q' "$work") && $command; echo __EXIT=\$?; sleep 600"
  for _ in $(seq 1 300); do
    tmux -L "$socket" capture-pane -p -t run -S - | grep -q '^__EXIT=' && break
    sleep 0.1
  done
  tmux -u -L "$socket" capture-pane -p -J -t run -S - > "$raw"
  tmux -L "$socket" kill-server
  status=$(grep -m1 '^__EXIT=' "$raw" | cut -d= -f2)
  screen=$(grep -v '^__EXIT=' "$raw")
}

# check NAME STATUS SCREEN
check() {
  if [[ $status == "$2" && $screen == "$3" ]]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED $1: exit status $status (expected $2), screen:"
    echo "$screen"
    echo "--- expected:"
    echo "$3"
  fi
}

mkdir "$work/imágenes"
cp "$fixtures/cli/logo.png" "$work/imágenes/ñandú.png"
on_console -dir imágenes
check Conversion 0 $'Procesando: ñandú.png\n  ✓ Generado: ñandú.base64\n\n1 imágenes procesadas correctamente'

# The help screen goes to standard error, which gets the same treatment.
help=$(cat "$fixtures/help/help_imgb64.txt")
on_console -h
check HelpScreen 0 "${help//imgb64 -dir/$(winepath -w "$exe") -dir}"

echo "windows-console: $passed passed, $failed failed"
((failed == 0))
