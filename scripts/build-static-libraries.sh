#!/usr/bin/env bash
# Builds the static libraries that the static Linux builds link and that Debian
# ships only as shared objects: libspng, Highway and Little CMS (libspng-dev,
# libhwy-dev and liblcms2-dev have no .a), from the same Debian source packages
# as the Debian binaries (scripts/fetch-sources.sh), for TRIPLET,
# x86_64-linux-gnu or aarch64-linux-gnu (cross-built with
# cmake/aarch64-linux-gnu.cmake). They go to build/staticdeps/TRIPLET
# (include/ and lib/). libjpeg-turbo, libdeflate and zlib come from Debian's
# -dev packages, which ship their .a files. Safe to run again: libraries that
# are already built are kept.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

if (($# != 1)) || [[ $1 != x86_64-linux-gnu && $1 != aarch64-linux-gnu ]]; then
  echo "usage: $0 x86_64-linux-gnu|aarch64-linux-gnu" >&2
  exit 2
fi
triplet=$1
prefix=$root/build/staticdeps/$triplet
work=$root/build/staticdeps-work/$triplet
jobs=$(nproc)
[ -f "$prefix/.complete" ] && exit 0

cross=()
cc=gcc
if [[ $triplet == aarch64-linux-gnu ]]; then
  cross=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake")
  cc=$triplet-gcc
fi
bash scripts/fetch-sources.sh libspng highway lcms2
rm -rf "$prefix" "$work"
mkdir -p "$prefix/include" "$prefix/lib"

# Its CMake project needs the shared target declared even when only the static
# library is built.
src=$(bash scripts/source-tree.sh libspng)
cmake -S "$src" -B "$work/spng" -G Ninja -Wno-dev "${cross[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DSPNG_SHARED=ON -DSPNG_STATIC=ON -DBUILD_EXAMPLES=OFF >/dev/null
cmake --build "$work/spng" -j"$jobs" --target spng_static >/dev/null
install -m644 "$work/spng/libspng_static.a" "$prefix/lib/"
install -m644 "$src/spng/spng.h" "$prefix/include/"

src=$(bash scripts/source-tree.sh highway)
cmake -S "$src" -B "$work/hwy" -G Ninja -Wno-dev "${cross[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_SHARED_LIBS=OFF -DHWY_ENABLE_TESTS=OFF -DHWY_ENABLE_EXAMPLES=OFF \
  -DHWY_ENABLE_CONTRIB=OFF -DHWY_ENABLE_INSTALL=ON -DHWY_WARNINGS_ARE_ERRORS=OFF >/dev/null
cmake --build "$work/hwy" -j"$jobs" --target hwy >/dev/null
install -m644 "$work/hwy/libhwy.a" "$prefix/lib/"
(cd "$src" && find hwy -name '*.h' -not -path 'hwy/contrib/*' -exec install -D -m644 {} "$prefix/include/{}" \;)

# Little CMS's sources compile as they are, each on its own, side by side.
src=$(bash scripts/source-tree.sh lcms2)
mkdir -p "$work/lcms2"
(cd "$src/src" && printf '%s\n' *.c) |
  xargs -P "$jobs" -I{} "$cc" -O2 -I"$src/include" -c "$src/src/{}" -o "$work/lcms2/{}.o"
"$triplet-gcc-ar" rcs "$work/lcms2/liblcms2.a" "$work/lcms2"/*.o
install -m644 "$work/lcms2/liblcms2.a" "$prefix/lib/"
install -m644 "$src/include/lcms2.h" "$src/include/lcms2_plugin.h" "$prefix/include/"
touch "$prefix/.complete"
echo "built the static libspng, Highway and Little CMS in build/staticdeps/$triplet"
