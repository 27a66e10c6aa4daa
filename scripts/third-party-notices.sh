#!/usr/bin/env bash
# Writes to standard output the THIRD-PARTY-NOTICES of one statically linked
# executable, from the link map that its build wrote (imgb64.map beside it):
# every archive with a member in the executable, and every start-up object,
# is traced to where it came from, and that source's licence is copied in.
#   - From a Debian package (dpkg -S): the package's /usr/share/doc/PKG/copyright.
#     This covers the C and C++ runtimes (glibc, libstdc++, libgcc, mingw-w64)
#     and the libraries taken from Debian's -dev packages.
#   - Built here from a Debian source package (build/staticdeps, build/windeps):
#     that source tree's debian/copyright (scripts/fetch-sources.sh).
# Licences that those files name in /usr/share/common-licenses follow in full,
# since the archives go to machines without that folder. An input that cannot
# be traced fails the script: nothing is shipped without its licence.
#
# Usage: third-party-notices.sh MAP TITLE     e.g. build/static/imgb64.map "Linux x86-64"
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

if (($# != 2)) || [ ! -f "$1" ]; then
  echo "usage: $0 LINK-MAP TITLE" >&2
  exit 2
fi
map=$1
title=$2
version=$(cmake -P cmake/print-version.cmake)

# The absolute paths of the archives whose members were linked, and of the
# objects loaded whole; the project's own are named relative to the build.
# MAP is GNU ld's link map, or the WebAssembly linker's list of its inputs
# (wasm-ld --trace, which the WebAssembly build keeps as its imgb64.map): one a
# line, an archive's member as ARCHIVE(MEMBER).
inputs() {
  if grep -q -e '^Archive member included' -e '^LOAD ' "$map"; then
    awk '/^Archive member included/ {archives = 1; next}
         archives && /^(Discarded input sections|Allocating common symbols|Memory Configuration)/ {archives = 0}
         archives && /^\// {sub(/\(.*/, ""); print}
         /^LOAD \/.*\.o$/ {print $2}' "$map"
  else
    awk '/^\// {sub(/\(.*/, ""); print}' "$map"
  fi | while read -r path; do realpath "$path"; done | sort -u
}

# The source package built here for one of the archives in build/.
built_source() {
  case $(basename "$1") in
    libjpeg.a) echo libjpeg-turbo ;;
    libspng_static.a) echo libspng ;;
    libz-ng.a) echo zlib-ng ;;
    libdeflate.a) echo libdeflate ;;
    libhwy.a) echo highway ;;
    liblcms2.a) echo lcms2 ;;
    *) echo "no source package is known for $1" >&2; return 1 ;;
  esac
}

# One entry per input: "LICENCE-FILE<TAB>PACKAGE<TAB>INPUT".
entries=()
while read -r path; do
  if [[ $path == "$root"/build/* ]]; then
    package=$(built_source "$path")
    bash scripts/fetch-sources.sh "$package"
    tree=$(bash scripts/source-tree.sh "$package")
    # zlib-ng's tree is a component of node-yarnpkg's (scripts/fetch-sources.sh),
    # with its licence and no debian/ folder.
    if [[ $package == zlib-ng ]]; then
      entries+=("$tree/LICENSE.md"$'\t'"Debian source package node-yarnpkg 4.1.0+dfsg (its zlib-ng ${tree##*-}), built here"$'\t'"$(basename "$path")")
      continue
    fi
    package_version=$(dpkg-parsechangelog -l "$tree/debian/changelog" -S Version)
    entries+=("$tree/debian/copyright"$'\t'"Debian source package $package $package_version, built here"$'\t'"$(basename "$path")")
    continue
  fi
  # "libjpeg62-turbo-dev:amd64: /usr/lib/..." or "libc6-dev-arm64-cross: /usr/...";
  # a path through a symbolic link (merged /usr) is known to dpkg without /usr.
  owner=$( (dpkg -S "$path" || dpkg -S "${path#/usr}") 2>/dev/null | head -n1 | sed 's/: .*//' || true)
  if [ -z "$owner" ]; then
    echo "$map: $path belongs to no Debian package and was not built here: its licence is unknown" >&2
    exit 1
  fi
  package_version=$(dpkg-query -W -f='${Version}' "$owner")
  source=$(dpkg-query -W -f='${source:Package}' "$owner")
  entries+=("/usr/share/doc/${owner%%:*}/copyright"$'\t'"Debian package $owner $package_version (source package $source)"$'\t'"$(basename "$path")")
done < <(inputs)
# Highway's vector code is templates in its headers, compiled into the tool's
# own objects: where no part of libhwy.a is needed (a build for one
# instruction set alone, with no dispatch), it is carried all the same.
if ! printf '%s\n' "${entries[@]}" | grep -q $'\tDebian source package highway '; then
  bash scripts/fetch-sources.sh highway
  tree=$(bash scripts/source-tree.sh highway)
  package_version=$(dpkg-parsechangelog -l "$tree/debian/changelog" -S Version)
  entries+=("$tree/debian/copyright"$'\t'"Debian source package highway $package_version, built here"$'\t'"its headers")
fi

# The copyright files, each once, with the packages that it covers and, for
# each package, the archives and objects of it that were linked.
declare -A file_of packages_of inputs_of
order=()
glibc=0
gcc_runtime=0
for entry in "${entries[@]}"; do
  IFS=$'\t' read -r file package input <<< "$entry"
  if [ ! -f "$file" ]; then
    echo "$file is missing: the licence of $input" >&2
    exit 1
  fi
  sum=$(sha256sum < "$file" | cut -c1-64)
  if [[ ! -v file_of[$sum] ]]; then
    file_of[$sum]=$file
    order+=("$sum")
  fi
  [[ -v inputs_of[$package] ]] || packages_of[$sum]+="$package"$'\n'
  inputs_of[$package]+="${inputs_of[$package]:+, }$input"
  case $package in
    "Debian package libc6-dev"*) glibc=1 ;;
    "Debian package libstdc++-"* | "Debian package libgcc-"* | "Debian package g"*"-mingw-w64-"*) gcc_runtime=1 ;;
  esac
done

# The packages that one copyright file covers, a line each.
covered() {
  local package
  while IFS= read -r package; do
    if [ -n "$package" ]; then echo "  $package: ${inputs_of[$package]}"; fi
  done <<< "${packages_of[$1]}"
}

rule() { printf '%*s\n' 78 '' | tr ' ' =; }

echo "Third-party software in imgb64 $version for $title"
rule
cat <<'TEXT'

imgb64 itself is under the MIT License (LICENSE). Its executable is linked
statically: it carries the code of the libraries below, each under its own
licence, copied here from the Debian files of the very packages and sources
that it was built with. Each is named with the package it came from and the
archives or objects of it that were linked.
TEXT
if ((glibc)); then
  cat <<'TEXT'

The GNU C Library (glibc) is under the GNU Lesser General Public License 2.1
or later. Its complete source code is Debian's source package glibc of the
version named below, from Debian's archive. The complete source code of
imgb64, with the scripts that build and link this executable
(scripts/package.sh), is available under the MIT License, so that the
executable can be linked again with a modified glibc.
TEXT
fi
if ((gcc_runtime)); then
  cat <<'TEXT'

The GCC runtime libraries (libstdc++, libgcc) are under the GNU General
Public License 3 with the GCC Runtime Library Exception, which lets them be
linked into programs under any licence.
TEXT
fi
echo
echo "Contents:"
for sum in "${order[@]}"; do covered "$sum"; done

referenced=()
for sum in "${order[@]}"; do
  file=${file_of[$sum]}
  echo
  rule
  covered "$sum"
  echo "  Licence: ${file#"$root"/}"
  rule
  echo
  cat "$file"
  while read -r name; do referenced+=("$name"); done < <(
    grep -o '/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+]' "$file" || true)
done

# The full texts named above, each once (GPL is GPL-3, and so on).
declare -A printed
for name in $(printf '%s\n' "${referenced[@]}" | sort -u); do
  [ -f "$name" ] || continue
  real=$(realpath "$name")
  [[ -v printed[$real] ]] && continue
  printed[$real]=1
  echo
  rule
  if [[ $real == "$name" ]]; then echo "  $name"; else echo "  $name (the same text as $real)"; fi
  rule
  echo
  cat "$real"
done
