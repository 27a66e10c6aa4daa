#!/usr/bin/env bash
# Installs what the build, the tests and the fuzz smoke test (clang with
# libFuzzer) need on Debian 12 (as root), and what remakes the colour fixtures
# (Pillow, the profiles of icc-profiles-free and Ghostscript's libgs-common),
# builds libspng and its inflater from source (cmake/libspng.cmake) and the tool
# in Release. Safe to run again: it installs only what is
# missing.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  g++ cmake ninja-build pkg-config
  libjpeg62-turbo-dev libdeflate-dev libhwy-dev liblcms2-dev zlib1g-dev
  libgtest-dev libbenchmark-dev
  clang libclang-rt-14-dev
  fiu-utils
  python3-pil icc-profiles-free libgs-common
  unicode-data
  parallel
)
# The TypeScript compile check needs npm; a machine may have Node.js from
# elsewhere, so only a missing command brings in Debian's packages.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)
bash scripts/install-missing.sh "${packages[@]}"

bash scripts/build-static-libraries.sh "$(gcc -dumpmachine)"
cmake --preset release >/dev/null
cmake --build --preset release
