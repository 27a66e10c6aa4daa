#!/usr/bin/env bash
# Installs what making and testing the release artefacts needs on Debian 12 (as
# root), also where nothing else of the project has been set up:
# scripts/package.sh and scripts/test-packages.sh run it first. What each part
# of them runs, and the packages that bring it:
#   the builds of the tool (presets static, aarch64, deb)  g++, cmake, ninja-build,
#       unicode-data (the quoting table); for the deb preset Debian's image
#       libraries but libspng, found by pkg-config; for the static ones the
#       static archives of libjpeg-turbo, libdeflate and the C library; the aarch64
#       preset's tests are built from GoogleTest's sources (googletest)
#   64-bit ARM   the cross compiler, Debian's arm64 libraries, qemu to run them
#   the libraries built from Debian's source packages (fetch-sources.sh,
#       build-static-libraries.sh)  dpkg-dev (apt-get source unpacks with
#       dpkg-source, and it brings make and patch)
#   the Debian package   CPack runs file, readelf (binutils) and dpkg-shlibdeps
#   the archives and their notices   git (the time of the last commit), zip,
#       dpkg-dev (dpkg-parsechangelog), the copyright files of the packages above
#   the npm packages (pack-npm.sh)   node and npm, Debian's unless the machine
#       has an npm already; the WebAssembly build (preset wasm) emscripten
#   the package tests   unzip, file, binutils (readelf, strings), util-linux
#       (unshare), icoutils (wrestool), lintian, man-db and groff-base, qemu
# The Windows toolchain and wine come from scripts/build-windows.sh, which
# package.sh runs. Safe to run again: it installs only what is missing.
set -euo pipefail

packages=(
  g++ cmake ninja-build unicode-data git
  pkg-config libjpeg62-turbo-dev libdeflate-dev libhwy-dev liblcms2-dev libc6-dev
  googletest
  g++-aarch64-linux-gnu qemu-user-static
  libjpeg62-turbo-dev:arm64 libdeflate-dev:arm64
  dpkg-dev
  zip unzip file binutils util-linux icoutils lintian man-db groff-base
  emscripten
)
# A machine may have Node.js from elsewhere, so only a missing command brings
# in Debian's packages.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)
# The arm64 libraries install beside the machine's own (multiarch).
dpkg --print-foreign-architectures | grep -qx arm64 || dpkg --add-architecture arm64
bash "$(dirname "$0")/install-missing.sh" "${packages[@]}"
