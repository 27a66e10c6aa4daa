#!/usr/bin/env bash
# Prints the unpacked Debian source tree of PACKAGE (scripts/fetch-sources.sh),
# for example build/debian-sources/src/libspng-0.7.3, as an absolute path.
set -euo pipefail
cd "$(dirname "$0")/.."
if (($# != 1)); then
  echo "usage: $0 PACKAGE" >&2
  exit 2
fi
found=("$PWD/build/debian-sources/src/$1"-[0-9]*/)
if [ ! -d "${found[0]}" ]; then
  echo "no source tree of $1: run scripts/fetch-sources.sh" >&2
  exit 1
fi
echo "${found[0]%/}"
