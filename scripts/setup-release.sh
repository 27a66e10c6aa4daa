#!/usr/bin/env bash
# Installs what making and testing the release artefacts needs on Debian 12 (as
# root), beyond scripts/setup.sh and scripts/build-windows.sh: the cross
# compiler and Debian's arm64 libraries for the 64-bit ARM build, qemu to run
# it, the archivers, lintian, and the tools that the package tests read the
# executables and the man page with. Safe to run again: it installs only what
# is missing.
set -euo pipefail

packages=(
  g++-aarch64-linux-gnu qemu-user-static
  libjpeg62-turbo-dev:arm64 libdeflate-dev:arm64 zlib1g-dev:arm64
  libjpeg62-turbo-dev libdeflate-dev zlib1g-dev libc6-dev
  googletest cmake ninja-build dpkg-dev
  zip unzip file binutils util-linux icoutils lintian man-db groff-base
)
# The arm64 libraries install beside the machine's own (multiarch).
dpkg --print-foreign-architectures | grep -qx arm64 || dpkg --add-architecture arm64
bash "$(dirname "$0")/install-missing.sh" "${packages[@]}"
