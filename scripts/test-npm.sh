#!/usr/bin/env bash
# Packs the npm packages with a Linux build of the tool as this machine's
# platform package (scripts/pack-npm.sh) and installs and checks them offline
# (tests/npm/install_test.sh) against the same build.
# Usage: test-npm.sh [IMGB64_BINARY]   (build/release/imgb64 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
binary=${1:-build/release/imgb64}
[ -x "$binary" ] || { echo "test-npm.sh: $binary is missing: build it first (scripts/setup.sh does)" >&2; exit 1; }
host=$(node -p 'process.platform + "-" + process.arch')
case $host in
  linux-x64 | linux-arm64) ;;
  *) echo "test-npm.sh: $host has no Linux package to test" >&2; exit 1 ;;
esac
dist=$(mktemp -d)
trap 'rm -rf "$dist"' EXIT
bash scripts/pack-npm.sh "$dist" "$host=$binary" >/dev/null
tests/npm/install_test.sh "$binary" "$dist"
