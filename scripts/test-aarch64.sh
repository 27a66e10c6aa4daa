#!/usr/bin/env bash
# Builds the 64-bit ARM cross build with its unit tests (preset aarch64) and
# runs them under qemu's user-mode emulation of a processor with every
# extension qemu knows (-cpu max, cmake/aarch64-linux-gnu.cmake). As root, on
# Debian 12; scripts/test-packages.sh runs the command-line cases against the
# packaged executable on three emulated processors.
#
# Left out here, and run by those cases instead: the tests that start the tool
# as a child process (their executable is an ARM one, which this machine's
# kernel does not start by itself) and the one that reads how a signal ended
# the tool (qemu ends itself by the signal, and says so, in the tool's place).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup-release.sh
bash scripts/build-static-libraries.sh aarch64-linux-gnu
cmake --preset aarch64 >/dev/null
cmake --build --preset aarch64
left_out='^(CliWrite|CliConsole|CliMemory)\.|^PerImageRun\.AnOpenFileLimitFailsNoImage$'
left_out+='|^InterruptCleanup\.RemovesTheFileInProgressAndEndsByTheSameSignal$'
ctest --preset aarch64 -j"$(nproc)" -E "$left_out"
