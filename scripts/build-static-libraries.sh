#!/usr/bin/env bash
# Builds the static libraries that the static executables of TARGET link and
# that Debian does not ship as static archives for TARGET, from the same Debian
# source packages as Debian's binaries (scripts/fetch-sources.sh):
#   x86_64-linux-gnu    libspng, Highway and Little CMS, in build/staticdeps/TARGET
#   aarch64-linux-gnu   the same, cross-built (presets static and aarch64);
#                       libjpeg-turbo and libdeflate come from Debian's -dev
#                       packages, which ship their .a files
#   x86_64-w64-mingw32  libjpeg-turbo, libspng, libdeflate, Highway and Little
#                       CMS, in build/windeps (preset windows,
#                       scripts/build-windows.sh)
#   deb                 libspng alone, for the Debian package (preset deb), in
#                       build/staticdeps/deb: compiled with that preset's
#                       hardening flags, as Debian's own libspng0 is
#   wasm32-emscripten   libjpeg-turbo, libspng, libdeflate, Highway and Little
#                       CMS, for WebAssembly with Debian's emscripten, in
#                       build/staticdeps/wasm32-emscripten (preset wasm)
# libspng comes with zlib-ng, its inflater, in every prefix.
# Each library has one recipe for every target; a target chooses only its
# toolchain, its hardening, the libraries it needs and where they go
# (target_settings). Each prefix holds include/ and lib/, and a stamp
# .built-PACKAGE per library that holds the checksum of this script: a library
# that this recipe built already is kept, a changed recipe builds it again, and
# so does removing the prefix.
# Every compiler names the files under this folder relative to it
# (-ffile-prefix-map), in __FILE__ and assert messages, and a date that a
# library's CMake project takes from the clock (libjpeg-turbo's version string)
# is the date of its source package, as in Debian's own build
# (SOURCE_DATE_EPOCH), so that the libraries are the same bytes in every clone
# and on every day.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)
map=-ffile-prefix-map=$root=.
recipe=$(sha256sum < "$root/scripts/build-static-libraries.sh" | cut -c1-64)

usage() {
  echo "usage: $0 x86_64-linux-gnu|aarch64-linux-gnu|x86_64-w64-mingw32|deb|wasm32-emscripten" >&2
  exit 2
}

# Sets, for target $1: `toolchain`, the CMake options that choose its
# compilers (none for this machine's own); `cc` and `ar`, the C compiler and
# archiver of the libraries built without CMake; `hardening`, the flags that
# the executable linking them is hardened with, which they are compiled with
# too (the deb target's alone); `jpeg`, the options that libjpeg-turbo's build
# needs for the target; `libraries`, the source packages to build; `prefix`,
# where they go, and `work`, their build folders.
target_settings() {
  toolchain=()
  hardening=()
  # REQUIRE_SIMD makes the build fail, rather than drop the SIMD code, when
  # nasm is missing.
  jpeg=(-DREQUIRE_SIMD=ON)
  case $1 in
    x86_64-linux-gnu)
      cc=gcc
      ar=$1-gcc-ar
      libraries=(libspng highway lcms2)
      prefix=$root/build/staticdeps/$1
      work=$root/build/staticdeps-work/$1
      ;;
    aarch64-linux-gnu)
      toolchain=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake")
      cc=$1-gcc
      ar=$1-gcc-ar
      libraries=(libspng highway lcms2)
      prefix=$root/build/staticdeps/$1
      work=$root/build/staticdeps-work/$1
      ;;
    x86_64-w64-mingw32)
      toolchain=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake")
      cc=$1-gcc-posix
      ar=$1-ar
      libraries=(libjpeg-turbo libspng libdeflate highway lcms2)
      prefix=$root/build/windeps
      work=$root/build/windeps-work
      ;;
    deb)
      cc=gcc
      ar=x86_64-linux-gnu-gcc-ar
      # The CMAKE_CXX_FLAGS of the deb preset (CMakePresets.json).
      hardening=(-fstack-protector-strong -Wformat -Werror=format-security -Wdate-time -D_FORTIFY_SOURCE=2)
      libraries=(libspng)
      prefix=$root/build/staticdeps/$1
      work=$root/build/staticdeps-work/$1
      ;;
    wasm32-emscripten)
      toolchain=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/wasm32-emscripten.cmake")
      cc=emcc
      ar=emar
      # Every emcc call takes these flags, CMake's and the Makefiles' alike:
      # the ones that the toolchain file gives the tool's own objects.
      export EMCC_CFLAGS="-pthread -msimd128"
      # CMake's checks of the type sizes read a compiled program, which is
      # JavaScript here, and run it, which Node refuses for a threaded one;
      # libjpeg-turbo has no SIMD code for WebAssembly.
      jpeg=(-DSIZE_T=4 -DUNSIGNED_LONG=4 -DWITH_SIMD=0)
      libraries=(libjpeg-turbo libspng libdeflate highway lcms2)
      prefix=$root/build/staticdeps/$1
      work=$root/build/staticdeps-work/$1
      ;;
    *) usage ;;
  esac
}

# configure PACKAGE SOURCE OPTION...: the CMake build folder of PACKAGE for the target, Release.
configure() {
  local package=$1 src=$2
  shift 2
  SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Timestamp) \
    cmake -S "$src" -B "$work/$package" -G Ninja -Wno-dev --no-warn-unused-cli "${toolchain[@]}" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS="$map" -DCMAKE_CXX_FLAGS="$map" "$@" >/dev/null
}

build_libjpeg_turbo() {
  local src build=$work/libjpeg-turbo
  src=$(bash scripts/source-tree.sh libjpeg-turbo)
  # Its configure step needs an installation prefix when cross-compiling for
  # Windows.
  configure libjpeg-turbo "$src" -DCMAKE_INSTALL_PREFIX="$prefix" -DENABLE_SHARED=OFF \
    -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF "${jpeg[@]}"
  cmake --build "$build" -j"$jobs" --target jpeg-static >/dev/null
  install -m644 "$build/libjpeg.a" "$prefix/lib/"
  # This build's jconfig.h is the target's: on Windows it defines `boolean` as
  # <windows.h> does.
  install -m644 "$src/jpeglib.h" "$src/jmorecfg.h" "$src/jerror.h" "$build/jconfig.h" "$prefix/include/"
}

# libspng and the inflater that it decodes with, zlib-ng in zlib's API
# (scripts/fetch-sources.sh zlib-ng), which no other library here links: its
# functions carry the prefix imgb64_z_, given by the zlib.h that its build
# writes, so they never meet a zlib of the system or of another library. Both go
# to PREFIX/libspng (cmake/libspng.cmake). zlib-ng picks its own instruction
# sets at run time; libspng's SIMD filters are chosen when spng.c is compiled.
# On x86-64, spng.c is compiled once for each copy in `spng_copies`, and each
# copy's functions are renamed from spng_* to imgb64_spng_COPY_*:
# src/codec/png/spng_copies.cc calls the copy that the processor runs. GCC's
# target_clones, libspng's own hook for AVX2, needs ifuncs, which Windows
# executables lack. Elsewhere (64-bit ARM, with NEON always there) there is one
# copy, its names as they are.
declare -A spng_copies=([sse2]="" [sse41]="-msse4.1 -DSPNG_SSE=4")
build_libspng() {
  local src zlib_ng build=$work/libspng out=$prefix/libspng copy names objects=()
  bash scripts/fetch-sources.sh zlib-ng
  src=$(bash scripts/source-tree.sh libspng)
  zlib_ng=$(bash scripts/source-tree.sh zlib-ng)
  # configure() would read the date of a Debian changelog, which zlib-ng's tree
  # lacks; its project takes nothing from the clock.
  cmake -S "$zlib_ng" -B "$build/zlib-ng" -G Ninja -Wno-dev --no-warn-unused-cli "${toolchain[@]}" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS="$map ${hardening[*]}" -DZLIB_COMPAT=ON -DBUILD_SHARED_LIBS=OFF \
    -DZLIB_SYMBOL_PREFIX=imgb64_z_ -DWITH_GZFILEOP=OFF -DZLIB_ENABLE_TESTS=OFF \
    -DZLIBNG_ENABLE_TESTS=OFF -DWITH_GTEST=OFF >/dev/null
  cmake --build "$build/zlib-ng" -j"$jobs" --target zlib >/dev/null
  case $("$cc" -dumpmachine) in
    x86_64-*) names=("${!spng_copies[@]}") ;;
    *) names=(one) ;;
  esac
  for copy in "${names[@]}"; do
    # shellcheck disable=SC2086 # the copy's flags are words
    "$cc" -O3 -DNDEBUG $map "${hardening[@]}" -DSPNG_STATIC ${spng_copies[$copy]:-} -I"$build/zlib-ng" \
      -c "$src/spng/spng.c" -o "$build/spng-$copy.o"
    if [[ $copy != one ]]; then
      "$("$cc" -print-prog-name=nm)" -g --defined-only "$build/spng-$copy.o" |
        awk -v copy="$copy" '$3 ~ /^spng_/ {print $3, "imgb64_spng_" copy substr($3, 5)}' > "$build/$copy.names"
      "$("$cc" -print-prog-name=objcopy)" --redefine-syms="$build/$copy.names" "$build/spng-$copy.o"
    fi
    objects+=("$build/spng-$copy.o")
  done
  mkdir -p "$out/include" "$out/lib"
  "$ar" rcs "$build/libspng_static.a" "${objects[@]}"
  install -m644 "$build/libspng_static.a" "$out/lib/"
  install -m644 "$build/zlib-ng/libz.a" "$out/lib/libz-ng.a"
  install -m644 "$src/spng/spng.h" "$out/include/"
}

# Its Makefile (no CMake in this version) would name the static library
# libdeflatestatic.lib for mingw targets, and would derive a wrong archiver
# from a compiler named *-posix.
build_libdeflate() {
  local src build=$work/libdeflate
  src=$(bash scripts/source-tree.sh libdeflate)
  cp -a "$src" "$build"
  make -s -C "$build" -j"$jobs" CC="$cc" AR="$ar" CFLAGS="-O2 $map" DISABLE_SHARED=1 \
    STATIC_LIB_SUFFIX=.a libdeflate.a >/dev/null
  install -m644 "$build/libdeflate.a" "$prefix/lib/"
  install -m644 "$build/libdeflate.h" "$prefix/include/"
}

build_highway() {
  local src build=$work/highway
  src=$(bash scripts/source-tree.sh highway)
  configure highway "$src" -DBUILD_SHARED_LIBS=OFF -DHWY_ENABLE_TESTS=OFF \
    -DHWY_ENABLE_EXAMPLES=OFF -DHWY_ENABLE_CONTRIB=OFF -DHWY_ENABLE_INSTALL=ON \
    -DHWY_WARNINGS_ARE_ERRORS=OFF
  cmake --build "$build" -j"$jobs" --target hwy >/dev/null
  install -m644 "$build/libhwy.a" "$prefix/lib/"
  (cd "$src" && find hwy -name '*.h' -not -path 'hwy/contrib/*' -exec install -D -m644 {} "$prefix/include/{}" \;)
}

# Little CMS needs no configuration for a static library: its sources compile
# as they are, each on its own, side by side, and its header declares the
# functions for a static library unless CMS_DLL is set.
build_lcms2() {
  local src build=$work/lcms2
  src=$(bash scripts/source-tree.sh lcms2)
  mkdir -p "$build"
  (cd "$src/src" && printf '%s\n' *.c) |
    xargs -P "$jobs" -I{} "$cc" -O2 "$map" -I"$src/include" -c "$src/src/{}" -o "$build/{}.o"
  "$ar" rcs "$build/liblcms2.a" "$build"/*.o
  install -m644 "$build/liblcms2.a" "$prefix/lib/"
  install -m644 "$src/include/lcms2.h" "$src/include/lcms2_plugin.h" "$prefix/include/"
}

(($# == 1)) || usage
target_settings "$1"
missing=()
for package in "${libraries[@]}"; do
  [[ $(cat "$prefix/.built-$package" 2>/dev/null) == "$recipe" ]] || missing+=("$package")
done
((${#missing[@]})) || exit 0

bash scripts/fetch-sources.sh "${missing[@]}"
mkdir -p "$prefix/include" "$prefix/lib" "$work"
for package in "${missing[@]}"; do
  rm -rf "${work:?}/$package"
  "build_${package//-/_}"
  echo "$recipe" > "$prefix/.built-$package"
done
echo "built ${missing[*]} in ${prefix#"$root"/}"
