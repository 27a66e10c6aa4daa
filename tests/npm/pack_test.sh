#!/usr/bin/env bash
# Packs the npm packages of all three platforms and of the WebAssembly build
# (scripts/pack-npm.sh) from stand-ins for the binaries, and checks what each tarball holds: the launcher
# its files and the LICENSE, each platform package its binary, executable, the
# LICENSE and the THIRD-PARTY-NOTICES of that binary, given as a file or
# written from the link map beside the binary with that platform's title (a
# Linux one carries glibc's notice, a Windows one none). Then the arguments
# without which a binary would go out without its notices are refused.
# Usage: pack_test.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
pack=$root/scripts/pack-npm.sh
export LC_ALL=C.UTF-8

fail() {
  printf 'FAIL: %s\n' "$1" >&2
  shift
  (($# == 0)) || printf '%s\n' "$@" >&2
  exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export npm_config_userconfig=$work/npmrc npm_config_update_notifier=false npm_config_cache=$work/cache
: > "$work/npmrc"
version=$(cmake -P "$root/cmake/print-version.cmake")

# elf DIR MACHINE: DIR/imgb64, the start of a 64-bit ELF executable for MACHINE
# (e_machine as two hex bytes, little-endian).
elf() {
  mkdir -p "$1"
  printf '\x7fELF\x02\x01\x01' > "$1/imgb64"
  truncate -s 18 "$1/imgb64"
  printf '%b' "\\x${2:0:2}\\x${2:2:2}" >> "$1/imgb64"
  truncate -s 64 "$1/imgb64"
}
elf "$work/x64" 3e00
elf "$work/arm64" b700
# A PE header for x86-64 behind its MS-DOS header.
mkdir -p "$work/win"
printf 'MZ' > "$work/win/imgb64.exe"
truncate -s 60 "$work/win/imgb64.exe"
printf '\x40\x00\x00\x00PE\x00\x00\x64\x86' >> "$work/win/imgb64.exe"
# Link maps that load one start-up object each, from Debian packages that every
# build machine has: glibc's (as a Linux build does) and GCC's runtime alone.
echo "LOAD $(gcc -print-file-name=crt1.o)" > "$work/arm64/imgb64.map"
echo "LOAD $(gcc -print-file-name=crtbegin.o)" > "$work/win/imgb64.map"
printf 'Third-party software in the x86-64 stand-in\n' > "$work/x64-notices"
# wasm DIR: the WebAssembly build's three files in DIR, the module with its magic number.
wasm() {
  mkdir -p "$1"
  echo "require('./imgb64.worker.js');" > "$1/imgb64.js"
  echo "'use strict';" > "$1/imgb64.worker.js"
  printf '\x00asm\x01\x00\x00\x00' > "$1/imgb64.wasm"
}
wasm "$work/wasm"
printf 'Third-party software in the WebAssembly stand-in\n' > "$work/wasm-notices"

bash "$pack" "$work/dist" linux-x64="$work/x64/imgb64" linux-x64-notices="$work/x64-notices" \
  linux-arm64="$work/arm64/imgb64" win32-x64="$work/win/imgb64.exe" \
  wasm32="$work/wasm/imgb64.js" wasm32-notices="$work/wasm-notices" > "$work/packed" ||
  fail "pack-npm.sh of the three platforms and the WebAssembly build"

# members TARBALL: its files, one a line, sorted, with the mode of the executable ones.
members() {
  tar -tvzf "$1" | awk '{ mode = ($1 ~ /x/) ? " (executable)" : ""; print $NF mode }' | LC_ALL=C sort
}
expect_members() {
  local name=$1 tarball=$work/dist/$1 expected
  shift
  expected=$(printf '%s\n' "$@" | LC_ALL=C sort)
  [ -f "$tarball" ] || fail "pack-npm.sh made no $tarball" "$(cat "$work/packed")"
  [[ $(members "$tarball") == "$expected" ]] ||
    fail "$name holds other files than expected" "$(diff <(echo "$expected") <(members "$tarball"))"
}
common=(package/LICENSE package/README.md package/package.json)
expect_members "imgb64-$version.tgz" "${common[@]}" "package/bin/imgb64.js (executable)" \
  package/index.js package/index.d.ts package/lib/executable.js package/lib/launch-error.js \
  package/lib/missing.js package/lib/platform.js
for platform in linux-x64 linux-arm64; do
  expect_members "imgb64-$platform-$version.tgz" "${common[@]}" package/THIRD-PARTY-NOTICES \
    "package/bin/imgb64 (executable)"
done
expect_members "imgb64-win32-x64-$version.tgz" "${common[@]}" package/THIRD-PARTY-NOTICES \
  "package/bin/imgb64.exe (executable)"
expect_members "imgb64-wasm32-$version.tgz" "${common[@]}" package/THIRD-PARTY-NOTICES \
  package/bin/imgb64.js package/bin/imgb64.wasm package/bin/imgb64.worker.js
for file in imgb64.js imgb64.wasm imgb64.worker.js; do
  cmp -s <(tar -xzOf "$work/dist/imgb64-wasm32-$version.tgz" "package/bin/$file") "$work/wasm/$file" ||
    fail "the wasm32 package's bin/$file is not the one given"
done

# notices PLATFORM: the THIRD-PARTY-NOTICES in that platform's tarball.
notices() {
  tar -xzOf "$work/dist/imgb64-$1-$version.tgz" package/THIRD-PARTY-NOTICES
}
cmp -s <(notices linux-x64) "$work/x64-notices" || fail "linux-x64 does not carry the notices it was given"
cmp -s <(notices wasm32) "$work/wasm-notices" || fail "wasm32 does not carry the notices it was given"
# The same text as the release archive of that binary gets from scripts/package.sh.
for entry in "linux-arm64 arm64 Linux 64-bit ARM (aarch64)" "win32-x64 win Windows x86-64"; do
  read -r platform folder title <<< "$entry"
  notices "$platform" > "$work/$platform.notices"
  head -n1 "$work/$platform.notices" | grep -qxF "Third-party software in imgb64 $version for $title" ||
    fail "$platform: the notices are not titled for $title" "$(head -n1 "$work/$platform.notices")"
  bash "$root/scripts/third-party-notices.sh" "$work/$folder/imgb64.map" "$title" > "$work/$platform.expected"
  cmp -s "$work/$platform.notices" "$work/$platform.expected" ||
    fail "$platform: the notices are not those of the link map beside its binary" \
      "$(diff "$work/$platform.expected" "$work/$platform.notices" | head -20)"
done
grep -q '^The GNU C Library (glibc)' "$work/linux-arm64.notices" || fail "linux-arm64: no notice of glibc"
! grep -q '^The GNU C Library (glibc)' "$work/win32-x64.notices" || fail "win32-x64: a notice of glibc"
# npm, packing a platform package again (npm publish from its folder), keeps them.
mkdir -p "$work/repack"
tar -xzf "$work/dist/imgb64-win32-x64-$version.tgz" -C "$work/repack"
(cd "$work/repack/package" && npm pack --dry-run --json --ignore-scripts 2>/dev/null) |
  node -e 'const [{ files }] = JSON.parse(require("fs").readFileSync(0, "utf8"));
           process.exit(files.some((file) => file.path === "THIRD-PARTY-NOTICES") ? 0 : 1)' ||
  fail "npm pack --dry-run of the win32-x64 package does not list THIRD-PARTY-NOTICES"

# Refused, with the status that pack-npm.sh gives it: a binary whose notices
# cannot be found, notices without a binary, twice or empty.
: > "$work/empty"
mkdir -p "$work/bare"
cp "$work/x64/imgb64" "$work/bare/imgb64"
wasm "$work/no-worker"
rm "$work/no-worker/imgb64.worker.js"
wasm "$work/no-module"
printf 'asm\x00' > "$work/no-module/imgb64.wasm"
refusals=(
  "1|$work/bare/imgb64 has no link map beside it|linux-x64=$work/bare/imgb64"
  "2|linux-arm64-notices is given without linux-arm64=BINARY|linux-x64=$work/x64/imgb64 linux-x64-notices=$work/x64-notices linux-arm64-notices=$work/x64-notices"
  "2|linux-x64-notices is given twice|linux-x64=$work/x64/imgb64 linux-x64-notices=$work/x64-notices linux-x64-notices=$work/x64-notices"
  "1|$work/empty is not a file with the notices of linux-x64|linux-x64=$work/x64/imgb64 linux-x64-notices=$work/empty"
  "1|$work/no-worker/imgb64.js has no imgb64.worker.js beside it|wasm32=$work/no-worker/imgb64.js wasm32-notices=$work/wasm-notices"
  "1|$work/no-module/imgb64.wasm is not a WebAssembly module|wasm32=$work/no-module/imgb64.js wasm32-notices=$work/wasm-notices"
  "1|$work/wasm/imgb64.wasm is not the WebAssembly build's entry point (imgb64.js)|wasm32=$work/wasm/imgb64.wasm wasm32-notices=$work/wasm-notices"
  "1|$work/wasm/imgb64.js has no link map beside it|wasm32=$work/wasm/imgb64.js"
)
for refusal in "${refusals[@]}"; do
  IFS='|' read -r expected message args <<< "$refusal"
  read -ra args <<< "$args"
  status=0
  bash "$pack" "$work/refused" "${args[@]}" > /dev/null 2> "$work/refused.err" || status=$?
  if [[ $status != "$expected" ]] || ! grep -qF "pack-npm.sh: $message" "$work/refused.err"; then
    fail "pack-npm.sh ${args[*]}: status $status, expected $expected and: $message" "$(cat "$work/refused.err")"
  fi
  [ ! -e "$work/refused" ] || [ -z "$(ls -A "$work/refused")" ] || fail "pack-npm.sh ${args[*]} packed something"
done

echo "npm packages: the launcher with its LICENSE, each platform's with its binary and its THIRD-PARTY-NOTICES, the WebAssembly build's with its three files"
