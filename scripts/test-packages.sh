#!/usr/bin/env bash
# Tests the artefacts of scripts/package.sh in dist/ as users install them (as
# root): the checksums hold; each archive unpacks to exactly its listed files;
# no artefact holds the path of this folder, which would make its bytes depend
# on where it was built; the archives carry the users' README, which tells
# every option of the help screen, and the changelog;
# the Linux executables are static and ask for no kernel newer than 3.2 (3.7
# on ARM); the x86-64 one converts a folder in an empty root and passes the
# command-line cases; the 64-bit ARM one passes them under qemu on processors
# whose best instruction set is NEON, SVE and SVE2;
# the Windows one carries its version resource and passes the cases under
# wine; the man page lints clean; the Debian package satisfies lintian,
# installs with dpkg, passes the cases as /usr/bin/imgb64, has its man page
# found by man, and is removed without a trace.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash scripts/setup-release.sh
version=$(cmake -P cmake/print-version.cmake)
dist=$root/dist
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
pass() { echo "ok   $*"; }

# --- Checksums ---
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "dist/SHA256SUMS does not match"
listed=$(cut -c67- "$dist/SHA256SUMS" | LC_ALL=C sort)
present=$(cd "$dist" && find . -maxdepth 1 -type f ! -name SHA256SUMS -printf '%f\n' | LC_ALL=C sort)
[[ $listed == "$present" ]] || fail "SHA256SUMS lists $listed, dist/ holds $present"
pass "SHA256SUMS covers the $(wc -l <<< "$present") artefacts of dist/"

# --- Contents: exactly these members, in one folder named after the archive ---
# expect_members ARCHIVE MEMBER...: the archive's members are the folder and these.
expect_members() {
  local archive=$1 name actual expected
  shift
  name=$(basename "$archive")
  name=${name%.tar.gz}
  name=${name%.zip}
  if [[ $archive == *.zip ]]; then
    actual=$(unzip -Z1 "$archive" | LC_ALL=C sort)
  else
    actual=$(tar -tzf "$archive" | LC_ALL=C sort)
  fi
  expected=$( (echo "$name/"; printf "$name/%s\n" "$@") | LC_ALL=C sort)
  [[ $actual == "$expected" ]] ||
    fail "$(basename "$archive") holds:"$'\n'"$actual"$'\n'"instead of:"$'\n'"$expected"
  pass "$(basename "$archive") holds exactly $*"
}
linux_files=(imgb64 imgb64.1 README.md CHANGELOG.md LICENSE THIRD-PARTY-NOTICES)
for platform in x86_64 aarch64; do
  archive=$dist/imgb64-$version-linux-$platform.tar.gz
  expect_members "$archive" "${linux_files[@]}"
  tar -C "$work" -xzf "$archive"
done
archive=$dist/imgb64-$version-windows-x86_64.zip
expect_members "$archive" imgb64.exe README.txt CHANGELOG.txt LICENSE.txt THIRD-PARTY-NOTICES.txt
unzip -q -d "$work" "$archive"
x86=$work/imgb64-$version-linux-x86_64
arm=$work/imgb64-$version-linux-aarch64
win=$work/imgb64-$version-windows-x86_64

# --- No artefact names the folder it was built in ---
# Compilers write source paths into executables (__FILE__, assert messages)
# unless they are mapped (cmake/reproducible.cmake,
# scripts/build-static-libraries.sh); the Debian and npm packages are unpacked
# beside the archives for the same search.
dpkg-deb -x "$dist/imgb64_${version}_amd64.deb" "$work/deb"
for package in "$dist"/*.tgz; do
  [ -e "$package" ] || continue
  mkdir -p "$work/npm/$(basename "$package" .tgz)"
  tar -C "$work/npm/$(basename "$package" .tgz)" -xzf "$package"
done
holding=$(grep -rlF -- "$root" "$work" || true)
[ -z "$holding" ] || fail "these files of the artefacts hold the path of the build, $root:"$'\n'"$holding"
pass "no file of the artefacts holds the path of the build, $root"

# --- The users' README and the changelog ---
# The archives carry packaging/README.user.md and CHANGELOG.md as they are (in
# the zip as .txt files with CRLF line ends).
for folder in "$x86" "$arm"; do
  cmp -s packaging/README.user.md "$folder/README.md" ||
    fail "$(basename "$folder")/README.md is not packaging/README.user.md"
  cmp -s CHANGELOG.md "$folder/CHANGELOG.md" || fail "$(basename "$folder")/CHANGELOG.md is not CHANGELOG.md"
done
for pair in packaging/README.user.md=README.txt CHANGELOG.md=CHANGELOG.txt; do
  cmp -s <(sed 's/$/\r/' "${pair%=*}") "$win/${pair#*=}" ||
    fail "the zip's ${pair#*=} is not ${pair%=*} with CRLF line ends"
done
pass "the archives carry packaging/README.user.md and CHANGELOG.md"
# It is written for those who unpack the archive: it names no file of the
# source tree (scripts/, tests/, build/, ...), its links lead to its own
# headings, and it tells every option of the help screen in the table of
# options and the exit statuses just as the developers' README does.
readme=packaging/README.user.md
mentions=$(grep -nE '(scripts|tests|build|bench|fuzz|src|cmake|npm|packaging|examples)/|CMake' "$readme" || true)
[ -z "$mentions" ] || fail "$readme names files of the source tree:"$'\n'"$mentions"
anchors=$(sed -n 's/^#\{1,6\} //p' "$readme" | LC_ALL=C.UTF-8 sed 's/.*/\L&/; s/[^[:alnum:] _-]//g; s/ /-/g')
for link in $(grep -o '](#[^)]*)' "$readme" | sed 's/^](#//; s/)$//'); do
  grep -qxF -- "$link" <<< "$anchors" || fail "$readme links to #$link, which is none of its headings"
done
# tables FILE: the tables of FILE's sections Usage and Exit status.
tables() { awk '/^## / {keep = $0 == "## Usage" || $0 == "## Exit status"} keep && /^\|/' "$1"; }
[[ $(tables "$readme") == "$(tables README.md)" ]] ||
  fail "the options and exit statuses of $readme differ from README.md's:"$'\n'"$(diff <(tables README.md) <(tables "$readme"))"
options=$("$x86/imgb64" -h 2>&1 | grep -oE '^  -[a-z]+(, -[a-z]+)*' | tr -d ' ' | tr ',' '\n')
[ -n "$options" ] || fail "the help screen of imgb64 -h lists no option"
for option in $options; do
  grep -qF -- "\`$option\`" "$readme" || fail "$readme does not tell $option, which the help screen lists"
done
for option in $(tables "$readme" | grep -oE '^\| `-[a-z]+` ' | tr -d '|` '); do
  grep -qxF -- "$option" <<< "$options" || fail "$readme tells $option, which the help screen does not list"
done
pass "$readme names no source file, links to its own headings, and tells the options of the help screen:" $options

# --- The notices name every library that the executables carry ---
# expect_notices FILE PACKAGE...: FILE names a licence file for each package.
expect_notices() {
  local file=$1 package
  shift
  for package in "$@"; do
    grep -q "^  Debian \(source \)\{0,1\}package $package[: ]" "$file" ||
      fail "$file names no licence of $package"
  done
  grep -q "GCC RUNTIME LIBRARY EXCEPTION" "$file" || fail "$file lacks the GCC Runtime Library Exception"
  pass "$(basename "$(dirname "$file")")/$(basename "$file") covers $*"
}
expect_notices "$x86/THIRD-PARTY-NOTICES" libjpeg62-turbo-dev:amd64 libdeflate-dev:amd64 node-yarnpkg \
  libspng highway lcms2 libc6-dev:amd64 libstdc++-12-dev:amd64 libgcc-12-dev:amd64
expect_notices "$arm/THIRD-PARTY-NOTICES" libjpeg62-turbo-dev:arm64 libdeflate-dev:arm64 node-yarnpkg \
  libspng highway lcms2 libc6-dev-arm64-cross libstdc++-12-dev-arm64-cross libgcc-12-dev-arm64-cross
expect_notices "$win/THIRD-PARTY-NOTICES.txt" libjpeg-turbo libdeflate node-yarnpkg libspng highway lcms2 \
  mingw-w64-x86-64-dev g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
# glibc is linked into the Linux executables alone, and its note says how to
# link them again with another glibc.
for notices in "$x86/THIRD-PARTY-NOTICES" "$arm/THIRD-PARTY-NOTICES" "$win/THIRD-PARTY-NOTICES.txt"; do
  grep -q "^The GNU C Library (glibc) is under the GNU Lesser General Public License 2.1" "$notices" &&
    grep -q "^  /usr/share/common-licenses/LGPL-2.1" "$notices" && with_glibc=yes || with_glibc=no
  [[ $notices == */imgb64-*-linux-*/* && $with_glibc == yes || $notices == *windows* && $with_glibc == no ]] ||
    fail "$notices: glibc's note and LGPL 2.1 text are wrongly there or missing"
done
pass "the Linux notices carry glibc's LGPL note and text, the Windows ones neither"

# --- The man page ---
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$x86/imgb64.1" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man --warnings on imgb64.1:"$'\n'"$warnings"
grep -q "^\.TH IMGB64 1 [^ ]* \"imgb64 $version\"" "$x86/imgb64.1" || fail "imgb64.1 does not name version $version"
pass "imgb64.1 is version $version and lints clean"

# --- The static Linux executables ---
# expect_static FILE MACHINE MAX-KERNEL: a static executable for MACHINE that the
# C library lets run from kernel MAX-KERNEL on.
expect_static() {
  local exe=$1 machine=$2 max=$3 abi
  file -b "$exe" | grep -q "statically linked" || fail "file does not call $exe static: $(file -b "$exe")"
  readelf -hW "$exe" | grep -q "Machine: *$machine" || fail "$exe is not for $machine"
  ! readelf -lW "$exe" | grep -q INTERP || fail "$exe asks for a program interpreter"
  ! readelf -dW "$exe" | grep -q NEEDED || fail "$exe needs shared libraries"
  abi=$(readelf -nW "$exe" | sed -n 's/.*OS: Linux, ABI: \([0-9.]*\).*/\1/p')
  [ -n "$abi" ] || fail "$exe has no ABI tag note"
  [[ $(printf '%s\n' "$abi" "$max" | sort -V | tail -n1) == "$max" ]] ||
    fail "$exe needs Linux $abi, newer than $max"
  pass "$(basename "$(dirname "$exe")")/imgb64: static, $machine, Linux $abi or newer"
}
expect_static "$x86/imgb64" "Advanced Micro Devices X86-64" 3.2.0
# glibc's oldest kernel on 64-bit ARM is 3.7, the first with that architecture.
expect_static "$arm/imgb64" AArch64 3.7.0

# In an empty root, which holds the executable and a folder of images alone, it
# writes the same files and messages as the release build (or, without one, as
# itself) in a folder of the machine.
empty=$work/empty-root
mkdir -p "$empty" "$work/outside"
cp "$x86/imgb64" "$empty/imgb64"
cp -r examples/imagenes "$empty/fotos"
rm -f "$empty"/fotos/*.base64 "$empty"/fotos/*.b64.ts
cp -r "$empty/fotos" "$work/outside/fotos"
env -i unshare --fork --pid --root="$empty" --wd=/ /imgb64 -dir fotos -width 320 -tsgroup \
  > "$work/inside.out" 2>&1 || fail "the static imgb64 failed in an empty root: $(cat "$work/inside.out")"
reference=$x86/imgb64
[ -x build/release/imgb64 ] && reference=$root/build/release/imgb64
(cd "$work/outside" && "$reference" -dir fotos -width 320 -tsgroup) > "$work/outside.out" 2>&1
diff -r "$empty/fotos" "$work/outside/fotos" || fail "the files written in the empty root differ"
diff "$work/outside.out" "$work/inside.out" || fail "the messages in the empty root differ"
[[ $(ls "$empty") == $'fotos\nimgb64' ]] || fail "the empty root holds more than it was given"
[ -s "$empty/fotos/fotos.b64.ts" ] || fail "no module was written in the empty root"
pass "linux-x86_64/imgb64 converts a folder in an empty root as ${reference#"$root"/} does"
tests/cli/run.sh "$x86/imgb64"

# --- 64-bit ARM under qemu, on processors whose best instruction set is NEON
# (cortex-a57), SVE (a64fx) and SVE2 (max): simd_target_attainable, compiled
# for all of them, shows that the processor offers it; simd_target, compiled as
# the tool's vector code is, that the tool takes NEON there (CMakeLists.txt
# tells why).
cmake --build --preset aarch64 --target simd_target simd_target_attainable >/dev/null
for model in cortex-a57=NEON a64fx=SVE max=SVE2; do
  cpu=${model%=*}
  offered=$(qemu-aarch64-static -cpu "$cpu" build/aarch64/tests/simd_target_attainable)
  [[ $offered == "${model#*=}" ]] || fail "qemu -cpu $cpu offers $offered as its best, not ${model#*=}"
  picked=$(qemu-aarch64-static -cpu "$cpu" build/aarch64/tests/simd_target)
  [[ $picked == NEON ]] || fail "on qemu -cpu $cpu the tool's vector code takes $picked, not NEON"
  pass "qemu -cpu $cpu: best instruction set $offered, the tool's vector code takes $picked"
  tests/cli/run.sh qemu-aarch64-static -cpu "$cpu" "$arm/imgb64"
done

# --- Windows: the version resource, and the cases under wine ---
# The fixed part of the resource (VS_FIXEDFILEINFO) follows its signature,
# 0xFEEF04BD: a structure version, then the file and product versions, each
# as two 32-bit words of two 16-bit halves (major, minor; patch, build).
resource=$(wrestool -x --raw -t 16 "$win/imgb64.exe" | od -An -v -tx1 | tr -d ' \n')
fixed=${resource#*bd04effe}
[[ $fixed != "$resource" ]] || fail "imgb64.exe has no version resource"
halves() {  # four 16-bit little-endian halves of two words, as M.m.p.b
  local h=$1
  printf '%d.%d.%d.%d' "0x${h:6:2}${h:4:2}" "0x${h:2:2}${h:0:2}" "0x${h:14:2}${h:12:2}" "0x${h:10:2}${h:8:2}"
}
for which in 8:file 24:product; do
  got=$(halves "${fixed:${which%%:*}:16}")
  [[ $got == "$version.0" ]] || fail "imgb64.exe's fixed ${which#*:} version is $got, not $version.0"
done
strings=$(wrestool -x --raw -t 16 "$win/imgb64.exe" | strings -el)
for pair in "FileVersion=$version" "ProductVersion=$version" "ProductName=imgb64" \
            "OriginalFilename=imgb64.exe" "InternalName=imgb64" \
            "LegalCopyright=Copyright (c) 2026 The imgb64 developers. MIT License." \
            "FileDescription=imgb64: the images of a folder as Base64 text and TypeScript modules"; do
  grep -qxF -A1 "${pair%%=*}" <<< "$strings" &&
    [[ $(grep -xF -A1 "${pair%%=*}" <<< "$strings" | sed -n 2p) == "${pair#*=}" ]] ||
    fail "imgb64.exe's version resource lacks $pair"
done
pass "imgb64.exe carries version $version in its version resource"
(
  source tests/windows/wine-env.sh
  trap wine_stop EXIT
  wine_start "$work/wineprefix"
  reference=()
  [ -x build/release/imgb64 ] && reference=(--reference build/release/imgb64)
  tests/cli/run.sh --platform windows --path-command 'winepath -w' "${reference[@]}" \
    wine "$win/imgb64.exe"
)

# --- The Debian package ---
deb=$dist/imgb64_${version}_amd64.deb
lintian --fail-on error --info "$deb" || fail "lintian reports errors on $(basename "$deb")"
pass "lintian reports no error on $(basename "$deb")"
# libspng is linked statically, with its SIMD filters (cmake/libspng.cmake).
for library in libjpeg62-turbo libdeflate0 libhwy1 liblcms2-2; do
  dpkg-deb -f "$deb" Depends | grep -q "\b$library\b" || fail "the package does not depend on $library"
done
# What the executable carries in itself, its copyright file covers: libspng
# (BSD-2-Clause, spng.c also libpng-2.0) and zlib-ng (Zlib), each with its text.
! dpkg-deb -f "$deb" Depends | grep -q "\blibspng" || fail "the package depends on Debian's libspng"
copyright=$work/deb/usr/share/doc/imgb64/copyright
for licence in Expat BSD-2-Clause libpng-2.0 Zlib; do
  awk -v head="License: $licence" 'above == head && /^ / {found = 1} {above = $0} END {exit !found}' \
    "$copyright" || fail "its copyright file lacks the text of $licence"
done
for files in 'libspng-\*/spng/\*' 'zlib-ng-\*'; do
  grep -q "^Files: .*/$files$" "$copyright" || fail "its copyright file has no Files stanza for $files"
done
pass "the package carries libspng and zlib-ng, whose licences its copyright file holds"
dpkg -i "$deb" >/dev/null
[[ $(dpkg-query -W -f='${Version}' imgb64) == "$version" ]] || fail "dpkg did not install imgb64 $version"
tests/cli/run.sh /usr/bin/imgb64
[[ $(man -w imgb64) == /usr/share/man/man1/imgb64.1.gz ]] || fail "man -w imgb64 gives '$(man -w imgb64)'"
pass "man -w imgb64 finds /usr/share/man/man1/imgb64.1.gz"
installed=$(dpkg -L imgb64)
dpkg -r imgb64 >/dev/null
status=$(dpkg-query -W -f='${db:Status-Status}' imgb64 2>/dev/null || true)
[[ -z $status || $status == not-installed ]] || fail "imgb64 is $status after dpkg -r"
while read -r path; do
  [[ -d $path && ! -L $path ]] && continue
  [ ! -e "$path" ] || fail "dpkg -r left $path behind"
done <<< "$installed"
[ ! -d /usr/share/doc/imgb64 ] || fail "dpkg -r left /usr/share/doc/imgb64 behind"
pass "dpkg -r imgb64 removes every file it installed"
echo "package tests: all passed"
