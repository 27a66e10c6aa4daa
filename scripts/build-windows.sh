#!/usr/bin/env bash
# Builds build/windows/imgb64.exe, a static 64-bit Windows executable, on Debian 12
# (as root). It installs what is missing (the mingw-w64 toolchain, nasm, zlib for
# mingw, wine), builds libjpeg-turbo, libspng, libdeflate, Highway and Little CMS
# from Debian's source packages as static libraries into build/windeps
# (scripts/build-static-libraries.sh x86_64-w64-mingw32) and builds the tool and
# its tests with the `windows` preset. Safe to run again: libraries that are
# already built are kept.
set -euo pipefail
cd "$(dirname "$0")/.."
mingw=x86_64-w64-mingw32

# A static build imports system DLLs only; a missing DLL would make the program
# exit with status 53 and no message.
check_imports() {
  local exe=build/windows/imgb64.exe others
  others=$("$mingw-objdump" -p "$exe" | awk '/DLL Name:/{print $3}' |
           grep -v -i -x -e KERNEL32.dll -e msvcrt.dll || true)
  if [ -n "$others" ]; then
    echo "imgb64.exe imports DLLs that Windows does not ship: $others" >&2
    exit 1
  fi
}

bash scripts/install-missing.sh g++-mingw-w64-x86-64-posix nasm libz-mingw-w64-dev wine64 wine \
  cmake ninja-build dpkg-dev googletest unicode-data
bash scripts/build-static-libraries.sh "$mingw"
cmake --preset windows >/dev/null
cmake --build --preset windows
check_imports
echo "built build/windows/imgb64.exe"
