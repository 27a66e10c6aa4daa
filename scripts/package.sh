#!/usr/bin/env bash
# Makes the release artefacts in dist/ (as root, on Debian 12), named with the
# version that CMakeLists.txt sets:
#   imgb64-VERSION-linux-x86_64.tar.gz    static executable (preset static)
#   imgb64-VERSION-linux-aarch64.tar.gz   static executable, cross-built (preset aarch64)
#   imgb64-VERSION-windows-x86_64.zip     imgb64.exe (scripts/build-windows.sh)
#   imgb64_VERSION_amd64.deb              Debian package (preset deb, CPack)
#   the npm packages of scripts/pack-npm.sh, where that script is present,
#   with the WebAssembly build (preset wasm) as @imgb64/wasm32
#   SHA256SUMS                            of all of them
# Each archive holds one folder, imgb64-VERSION-PLATFORM, with the executable,
# README.md (the users' README, packaging/README.user.md), CHANGELOG.md, LICENSE
# and THIRD-PARTY-NOTICES (the Linux ones also the man page imgb64.1; the
# Windows one has .txt names and CRLF line ends). Builds that are there already
# (build/windows from scripts/test-windows.sh) are reused.
# Two runs from clones of the same commit, in any folders, give the same bytes:
# members carry the time of the last commit (or SOURCE_DATE_EPOCH), in name
# order with no owner, and the executables no path of the clone
# (cmake/reproducible.cmake, scripts/build-static-libraries.sh).
# scripts/test-packages.sh tests the result as users install it, and
# scripts/test-reproducible.sh that a second clone gives the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash scripts/setup-release.sh
version=$(cmake -P cmake/print-version.cmake)
dist=$root/dist
rm -rf "$dist"
mkdir -p "$dist"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
# Archive members carry the time of the last commit, or SOURCE_DATE_EPOCH when
# it is set, so that the same sources give the same bytes.
epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}

# tar_gz NAME: dist/NAME.tar.gz of the staged folder NAME.
tar_gz() {
  tar -C "$stage" --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$epoch" \
    -cf - "$1" | gzip -9n > "$dist/$1.tar.gz"
}

# zip_folder NAME: dist/NAME.zip of the staged folder NAME. Zip keeps local
# times: UTC makes them the same on every machine.
zip_folder() {
  find "$stage/$1" -exec touch -h -d "@$epoch" {} +
  (cd "$stage" && find "$1" -print | LC_ALL=C sort | TZ=UTC zip -X -q -9 "$dist/$1.zip" -@)
}

# crlf: standard input with CRLF line ends, for the Windows zip.
crlf() { sed 's/$/\r/'; }

# linux_archive PLATFORM BUILD TITLE: the tarball of a static Linux build.
linux_archive() {
  local name=imgb64-$version-linux-$1 build=$2
  mkdir -p "$stage/$name"
  install -m755 "$build/imgb64" "$stage/$name/imgb64"
  install -m644 "$build/imgb64.1" CHANGELOG.md LICENSE "$stage/$name/"
  install -m644 packaging/README.user.md "$stage/$name/README.md"
  bash scripts/third-party-notices.sh "$build/imgb64.map" "$3" > "$stage/$name/THIRD-PARTY-NOTICES"
  tar_gz "$name"
}

windows_archive() {
  local name=imgb64-$version-windows-x86_64 build=build/windows
  mkdir -p "$stage/$name"
  install -m755 "$build/imgb64.exe" "$stage/$name/imgb64.exe"
  crlf < packaging/README.user.md > "$stage/$name/README.txt"
  crlf < CHANGELOG.md > "$stage/$name/CHANGELOG.txt"
  crlf < LICENSE > "$stage/$name/LICENSE.txt"
  bash scripts/third-party-notices.sh "$build/imgb64.map" "Windows x86-64" |
    crlf > "$stage/$name/THIRD-PARTY-NOTICES.txt"
  zip_folder "$name"
}

# Linux x86-64 and 64-bit ARM: libspng and Highway as static archives first.
bash scripts/build-static-libraries.sh x86_64-linux-gnu
cmake --preset static >/dev/null
cmake --build --preset static
linux_archive x86_64 build/static "Linux x86-64"

bash scripts/build-static-libraries.sh aarch64-linux-gnu
cmake --preset aarch64 >/dev/null
cmake --build --preset aarch64 --target imgb64
linux_archive aarch64 build/aarch64 "Linux 64-bit ARM (aarch64)"

bash scripts/build-windows.sh
windows_archive

# The Debian package: the executable linked with Debian's shared libraries but
# libspng, which it carries, hardened as the executable is.
bash scripts/build-static-libraries.sh deb
cmake --preset deb >/dev/null
cmake --build --preset deb
rm -rf build/deb/package
SOURCE_DATE_EPOCH=$epoch cpack --preset deb >/dev/null
cp "build/deb/package/imgb64_${version}_amd64.deb" "$dist/"

if [ -f scripts/pack-npm.sh ]; then
  bash scripts/build-static-libraries.sh wasm32-emscripten
  cmake --preset wasm >/dev/null
  cmake --build --preset wasm
  bash scripts/pack-npm.sh "$dist" linux-x64="$root/build/static/imgb64" \
    linux-arm64="$root/build/aarch64/imgb64" win32-x64="$root/build/windows/imgb64.exe" \
    wasm32="$root/build/wasm/imgb64.js"
else
  echo "scripts/pack-npm.sh is not there (yet): dist/ gets no npm packages"
fi

(cd "$dist" && find . -maxdepth 1 -type f ! -name SHA256SUMS -printf '%f\n' | LC_ALL=C sort |
   xargs sha256sum > SHA256SUMS)
echo "dist/:"
(cd "$dist" && ls -l)
