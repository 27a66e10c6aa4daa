#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12 (as root) and builds
# the tool in Release. Safe to run again: it installs only what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  g++ cmake ninja-build pkg-config
  libjpeg62-turbo-dev libspng-dev libdeflate-dev
  libgtest-dev libbenchmark-dev
  fiu-utils libfiu-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=300 "${missing[@]}"
fi

cmake --preset release >/dev/null
cmake --build --preset release
