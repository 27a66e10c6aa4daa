#!/usr/bin/env bash
# A short fuzzing pass for CI: every target for 15 seconds, in a scratch folder
# that is removed afterwards. Fails on any crash.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
IMGB64_FUZZ_WORK=$work bash scripts/fuzz.sh 15
