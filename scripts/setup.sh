#!/usr/bin/env bash
# Installs what the build, the tests and the fuzz smoke test (clang with
# libFuzzer) need on Debian 12 (as root), and what remakes the colour fixtures
# (Pillow, the profiles of icc-profiles-free and Ghostscript's libgs-common),
# and builds the tool in Release. Safe to run again: it installs only what is
# missing.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  g++ cmake ninja-build pkg-config
  libjpeg62-turbo-dev libspng-dev libdeflate-dev libhwy-dev liblcms2-dev
  libgtest-dev libbenchmark-dev
  clang libclang-rt-14-dev
  fiu-utils
  python3-pil icc-profiles-free libgs-common
  unicode-data
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# The TypeScript compile check needs npm; a machine may have Node.js from
# elsewhere, so only a missing command brings in Debian's packages.
command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=300 "${missing[@]}"
fi

cmake --preset release >/dev/null
cmake --build --preset release
