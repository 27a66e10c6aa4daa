#!/usr/bin/env bash
# Builds the Windows executable and its tests (scripts/build-windows.sh) and runs
# them under wine: the unit tests through ctest, the command-line cases of
# tests/cli/cases.txt, runs interrupted by Ctrl+C, and its output on a real
# console through tmux. The wine prefix lives in build/windows/wineprefix only
# for the run.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build-windows.sh
bash scripts/install-missing.sh tmux

# The prefix is build/windows/wineprefix, where the windows test preset expects it.
source tests/windows/wine-env.sh
trap wine_stop EXIT
wine_start "$PWD/build/windows/wineprefix"

# A test that fails is run once more, alone: in a fresh prefix, one of the
# first test processes has been seen to fail once (a unit test of opening
# files, which passed in every other run). A real fault fails both times, and
# the first run's output stays in the log.
ctest --preset windows -j"$(nproc)" --output-on-failure ||
  ctest --preset windows --rerun-failed --output-on-failure
# The command-line cases, as on Linux; with a Linux build at hand, the files of
# some conversions are also compared with its own, byte for byte.
reference=()
[ -x build/release/imgb64 ] && reference=(--reference build/release/imgb64)
bash tests/cli/run.sh --platform windows --path-command 'winepath -w' "${reference[@]}" \
  wine build/windows/imgb64.exe
bash tests/windows/interrupt.sh build/windows/imgb64.exe
bash tests/windows/console.sh build/windows/imgb64.exe
