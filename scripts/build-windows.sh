#!/usr/bin/env bash
# Builds build/windows/imgb64.exe, a static 64-bit Windows executable, on Debian 12
# (as root). It installs what is missing (the mingw-w64 toolchain, nasm, zlib for
# mingw, wine), takes libjpeg-turbo, libspng, libdeflate, Highway and Little CMS from
# Debian's source packages (scripts/fetch-sources.sh, which leaves the system's apt
# sources as they are), cross-builds them as static libraries into build/windeps
# and builds the tool and its tests with the `windows` preset. Safe to run again:
# libraries that are already built are kept.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
prefix=$root/build/windeps      # the libraries for Windows: include/ and lib/
work=$root/build/windeps-work   # the libraries' build folders
toolchain=$root/cmake/mingw-w64-x86_64.cmake
jobs=$(nproc)
mingw=x86_64-w64-mingw32

# The unpacked source folder of a package, e.g. libspng-0.7.3, from Debian's
# source packages (scripts/fetch-sources.sh).
source_of() {
  bash scripts/source-tree.sh "$1"
}

build_libjpeg() {
  local src build=$work/jpeg
  src=$(source_of libjpeg-turbo)
  # REQUIRE_SIMD makes the build fail, rather than drop the SIMD code, when nasm is missing.
  cmake -S "$src" -B "$build" -G Ninja -Wno-dev -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DENABLE_SHARED=OFF \
    -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DREQUIRE_SIMD=ON >/dev/null
  cmake --build "$build" -j"$jobs" --target jpeg-static >/dev/null
  install -m644 "$build/libjpeg.a" "$prefix/lib/"
  # This build's jconfig.h defines `boolean` as <windows.h> does.
  install -m644 "$src/jpeglib.h" "$src/jmorecfg.h" "$src/jerror.h" "$build/jconfig.h" "$prefix/include/"
}

build_libspng() {
  local src build=$work/spng
  src=$(source_of libspng)
  # Its CMake project needs the shared target declared even when only the static
  # library is built, and FindZLIB would pick zlib's import library.
  cmake -S "$src" -B "$build" -G Ninja -Wno-dev -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DSPNG_SHARED=ON -DSPNG_STATIC=ON -DBUILD_EXAMPLES=OFF \
    -DZLIB_LIBRARY="/usr/$mingw/lib/libz.a" -DZLIB_INCLUDE_DIR="/usr/$mingw/include" >/dev/null
  cmake --build "$build" -j"$jobs" --target spng_static >/dev/null
  install -m644 "$build/libspng_static.a" "$prefix/lib/"
  install -m644 "$src/spng/spng.h" "$prefix/include/"
}

build_libdeflate() {
  local src build=$work/deflate
  src=$(source_of libdeflate)
  rm -rf "$build"
  cp -a "$src" "$build"
  # The Makefile would derive a wrong archiver name from the -posix compiler name;
  # for mingw targets it names the static library libdeflatestatic.lib.
  make -s -C "$build" -j"$jobs" CC="$mingw-gcc-posix" AR="$mingw-ar" CFLAGS=-O2 \
    DISABLE_SHARED=1 libdeflatestatic.lib >/dev/null
  install -m644 "$build/libdeflatestatic.lib" "$prefix/lib/libdeflate.a"
  install -m644 "$build/libdeflate.h" "$prefix/include/"
}

build_highway() {
  local src build=$work/hwy
  src=$(source_of highway)
  cmake -S "$src" -B "$build" -G Ninja -Wno-dev -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
    -DHWY_ENABLE_TESTS=OFF -DHWY_ENABLE_EXAMPLES=OFF -DHWY_ENABLE_CONTRIB=OFF \
    -DHWY_ENABLE_INSTALL=ON -DHWY_WARNINGS_ARE_ERRORS=OFF >/dev/null
  cmake --build "$build" -j"$jobs" --target hwy >/dev/null
  install -m644 "$build/libhwy.a" "$prefix/lib/"
  mkdir -p "$prefix/include/hwy"
  (cd "$src" && find hwy -name '*.h' -not -path 'hwy/contrib/*' -exec install -D -m644 {} "$prefix/include/{}" \;)
}

# Little CMS needs no configuration for a static build: its sources compile as
# they are, and its header declares the functions for a static library unless
# CMS_DLL is set.
build_lcms2() {
  local src build=$work/lcms2 file
  src=$(source_of lcms2)
  rm -rf "$build"
  mkdir -p "$build"
  for file in "$src"/src/*.c; do
    "$mingw-gcc-posix" -O2 -I"$src/include" -c "$file" -o "$build/$(basename "${file%.c}").o"
  done
  "$mingw-ar" rcs "$build/liblcms2.a" "$build"/*.o
  install -m644 "$build/liblcms2.a" "$prefix/lib/"
  install -m644 "$src/include/lcms2.h" "$src/include/lcms2_plugin.h" "$prefix/include/"
}

# Each library is built once, with a stamp in the prefix; a prefix made before
# Little CMS joined the list keeps its other libraries and gains it.
build_libraries() {
  local packages=(libjpeg-turbo libspng libdeflate highway lcms2) missing=() package
  mkdir -p "$prefix/include" "$prefix/lib"
  if [ -f "$prefix/.complete" ]; then
    for package in libjpeg-turbo libspng libdeflate highway; do touch "$prefix/.built-$package"; done
    rm "$prefix/.complete"
  fi
  for package in "${packages[@]}"; do
    [ -f "$prefix/.built-$package" ] || missing+=("$package")
  done
  ((${#missing[@]})) || return 0
  bash scripts/fetch-sources.sh "${missing[@]}"
  for package in "${missing[@]}"; do
    case $package in
      libjpeg-turbo) build_libjpeg ;;
      libspng) build_libspng ;;
      libdeflate) build_libdeflate ;;
      highway) build_highway ;;
      lcms2) build_lcms2 ;;
    esac
    touch "$prefix/.built-$package"
  done
}

# A static build imports system DLLs only; a missing DLL would make the program
# exit with status 53 and no message.
check_imports() {
  local exe=$root/build/windows/imgb64.exe others
  others=$("$mingw-objdump" -p "$exe" | awk '/DLL Name:/{print $3}' |
           grep -v -i -x -e KERNEL32.dll -e msvcrt.dll || true)
  if [ -n "$others" ]; then
    echo "imgb64.exe imports DLLs that Windows does not ship: $others" >&2
    exit 1
  fi
}

bash scripts/install-missing.sh g++-mingw-w64-x86-64-posix nasm libz-mingw-w64-dev wine64 wine \
  cmake ninja-build dpkg-dev googletest unicode-data
build_libraries
cmake --preset windows >/dev/null
cmake --build --preset windows
check_imports
echo "built build/windows/imgb64.exe"
