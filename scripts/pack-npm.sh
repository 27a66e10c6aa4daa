#!/usr/bin/env bash
# Makes the npm packages of the tool in DIST: imgb64-VERSION.tgz, the launcher
# (npm/imgb64), and imgb64-PLATFORM-VERSION.tgz for each binary given, the
# package npm/@imgb64/PLATFORM with that binary in its bin/ and the binary's
# THIRD-PARTY-NOTICES. The WebAssembly build (PLATFORM wasm32) is given by its
# entry point, imgb64.js, with imgb64.wasm and imgb64.worker.js beside it; its
# package holds all three. VERSION is the project's, from project(imgb64 VERSION
# ...) in CMakeLists.txt; every package gets it, and the launcher's optional
# dependencies ask for exactly it. The packages are staged in a temporary
# folder: npm/ keeps its placeholders.
#
# Usage: pack-npm.sh DIST [PLATFORM=BINARY [PLATFORM-notices=FILE]]...
#   PLATFORM is linux-x64, linux-arm64, win32-x64 or wasm32; a platform left
#   out gets no package (the launcher still lists it). Each binary must be an
#   executable of its platform and architecture, or a WebAssembly module. Its package carries the licences of what
#   the binary links as THIRD-PARTY-NOTICES: FILE, or else what
#   scripts/third-party-notices.sh writes from the link map that the static and
#   Windows builds leave beside the binary (imgb64.map), as in the release
#   archives. The launcher, which holds no binary, carries the LICENSE alone.
# Exits 0 when every package was made, 1 when one could not be, 2 on a usage error.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
platforms=(linux-x64 linux-arm64 win32-x64 wasm32)
# The title of each platform's notices: the one that scripts/package.sh gives
# the release archive with the same binary.
declare -A titles=([linux-x64]="Linux x86-64" [linux-arm64]="Linux 64-bit ARM (aarch64)"
                   [win32-x64]="Windows x86-64" [wasm32]="WebAssembly (Node.js)")
# The files that the WebAssembly build's entry point loads from its folder.
wasm_companions=(imgb64.wasm imgb64.worker.js)

usage() {
  sed -n '/^# Usage:/,/^# Exits/s/^# \{0,1\}//p' "$0" >&2
  exit 2
}
die() {
  echo "pack-npm.sh: $*" >&2
  exit 1
}

# The version in the project() command of CMakeLists.txt, which must be the
# MAJOR.MINOR.PATCH that npm accepts.
project_version() {
  local text found re='(^|[^A-Za-z0-9_])project\([[:space:]]*imgb64[[:space:]][^)]*VERSION[[:space:]]+([^[:space:])]+)'
  text=$(sed 's/#.*//' "$root/CMakeLists.txt" | tr '\n\t' '  ')
  [[ $text =~ $re ]] || die "CMakeLists.txt declares no version: project(imgb64 VERSION X.Y.Z ...) is where it is set"
  found=${BASH_REMATCH[2]}
  [[ $found =~ ^(0|[1-9][0-9]*)\.(0|[1-9][0-9]*)\.(0|[1-9][0-9]*)$ ]] ||
    die "the version $found in CMakeLists.txt is not the MAJOR.MINOR.PATCH that npm needs"
  printf '%s' "$found"
}

# The bytes of FILE from OFFSET on, COUNT of them, as hex.
bytes_at() {
  od -An -tx1 -v -j "$2" -N "$3" -- "$1" | tr -d ' \n'
}

# Refuses PATH unless it is an executable for PLATFORM: a 64-bit ELF file of
# the architecture, or a PE file for x86-64 behind its MZ header.
check_binary() {
  local platform=$1 path=$2 machine
  case $platform in
    linux-*)
      [[ $(bytes_at "$path" 0 5) == 7f454c4602 ]] || die "$path is not a 64-bit ELF executable"
      machine=$(bytes_at "$path" 18 2)
      case $platform:$machine in
        linux-x64:3e00 | linux-arm64:b700) ;;
        *) die "$path is not an executable for $platform (ELF machine $machine)" ;;
      esac
      ;;
    win32-x64)
      [[ $(bytes_at "$path" 0 2) == 4d5a ]] || die "$path is not a Windows executable"
      local pe le
      le=$(bytes_at "$path" 60 4)
      pe=$((16#${le:6:2}${le:4:2}${le:2:2}${le:0:2}))
      [[ $(bytes_at "$path" "$pe" 6) == 504500006486 ]] || die "$path is not an x86-64 Windows executable"
      ;;
    wasm32)
      [[ $path == *.js ]] || die "$path is not the WebAssembly build's entry point (imgb64.js)"
      local folder companion
      folder=$(dirname -- "$path")
      for companion in "${wasm_companions[@]}"; do
        [ -f "$folder/$companion" ] || die "$path has no $companion beside it"
      done
      [[ $(bytes_at "$folder/imgb64.wasm" 0 4) == 0061736d ]] || die "$folder/imgb64.wasm is not a WebAssembly module"
      ;;
  esac
}

(($# >= 1)) || usage
[[ $1 != -* ]] || usage
dist=$1
shift
declare -A binaries=() notices=() maps=()
for arg in "$@"; do
  platform=${arg%%=*}
  path=${arg#*=}
  kind=binary
  if [[ $platform == *-notices ]]; then
    kind=notices
    platform=${platform%-notices}
  fi
  [[ $arg == *=?* && " ${platforms[*]} " == *" $platform "* ]] || {
    echo "pack-npm.sh: $arg is not PLATFORM=BINARY or PLATFORM-notices=FILE with PLATFORM one of ${platforms[*]}" >&2
    usage
  }
  if [[ $kind == notices ]]; then
    [[ -z ${notices[$platform]-} ]] || { echo "pack-npm.sh: $platform-notices is given twice" >&2; usage; }
    [[ -f $path && -s $path ]] || die "$path is not a file with the notices of $platform"
    notices[$platform]=$(realpath -- "$path")
    continue
  fi
  [[ -z ${binaries[$platform]-} ]] || { echo "pack-npm.sh: $platform is given twice" >&2; usage; }
  [ -f "$path" ] || die "$path is not a file"
  check_binary "$platform" "$path"
  binaries[$platform]=$(realpath -- "$path")
done
for platform in "${!notices[@]}"; do
  [ -n "${binaries[$platform]-}" ] || { echo "pack-npm.sh: $platform-notices is given without $platform=BINARY" >&2; usage; }
done
for platform in "${!binaries[@]}"; do
  [ -z "${notices[$platform]-}" ] || continue
  maps[$platform]=$(dirname -- "${binaries[$platform]}")/imgb64.map
  [ -f "${maps[$platform]}" ] ||
    die "${binaries[$platform]} has no link map beside it (${maps[$platform]}) to write its THIRD-PARTY-NOTICES from: give $platform-notices=FILE"
done
command -v npm >/dev/null 2>&1 || die "npm is not installed (scripts/setup.sh installs it)"

version=$(project_version)
mkdir -p -- "$dist"
dist=$(cd -- "$dist" && pwd)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
license=
for name in LICENSE LICENSE.md LICENSE.txt; do
  if [ -f "$root/$name" ]; then license=$root/$name; break; fi
done

# stage FOLDER: a copy of npm/FOLDER at the version, with the license, in
# $stage; its path in REPLY.
stage() {
  REPLY=$stage/${1//\//-}
  cp -R -- "$root/npm/$1" "$REPLY"
  rm -rf -- "$REPLY/test" "$REPLY/node_modules"
  [ -z "$license" ] || cp -- "$license" "$REPLY/"
  node - "$REPLY/package.json" "$version" <<'JS'
const fs = require('node:fs');
const [file, version] = process.argv.slice(2);
const manifest = JSON.parse(fs.readFileSync(file, 'utf8'));
manifest.version = version;
for (const name of Object.keys(manifest.optionalDependencies ?? {})) {
  manifest.optionalDependencies[name] = version;
}
fs.writeFileSync(file, `${JSON.stringify(manifest, null, 2)}\n`);
JS
}

# pack FOLDER: packs the staged FOLDER into $dist and prints the file's name.
pack() {
  local file
  file=$(cd -- "$1" && npm pack --ignore-scripts --silent --pack-destination "$dist")
  [ -f "$dist/$file" ] || die "npm pack made no $dist/$file"
  echo "$dist/$file"
}

stage imgb64
pack "$REPLY"
for platform in "${platforms[@]}"; do
  [ -n "${binaries[$platform]-}" ] || continue
  stage "@imgb64/$platform"
  exe=imgb64
  [[ $platform != win32-* ]] || exe=imgb64.exe
  mkdir -p "$REPLY/bin"
  if [[ $platform == wasm32 ]]; then
    exe=imgb64.js
    install -m 644 -- "${binaries[$platform]}" "$REPLY/bin/$exe"
    for companion in "${wasm_companions[@]}"; do
      install -m 644 -- "$(dirname -- "${binaries[$platform]}")/$companion" "$REPLY/bin/"
    done
  else
    install -m 755 -- "${binaries[$platform]}" "$REPLY/bin/$exe"
  fi
  if [ -n "${notices[$platform]-}" ]; then
    install -m 644 -- "${notices[$platform]}" "$REPLY/THIRD-PARTY-NOTICES"
  else
    bash "$root/scripts/third-party-notices.sh" "${maps[$platform]}" "${titles[$platform]}" > "$REPLY/THIRD-PARTY-NOTICES" ||
      die "the THIRD-PARTY-NOTICES of ${binaries[$platform]} could not be written from ${maps[$platform]}"
  fi
  file=$(pack "$REPLY")
  listing=$(tar -tvzf "$file")
  # npm keeps the mode of a packed file; the binary must stay executable. The
  # WebAssembly build's files are read by Node.js.
  if [[ $platform == wasm32 ]]; then
    for held in "$exe" "${wasm_companions[@]}"; do
      grep -E " package/bin/$held\$" <<< "$listing" >/dev/null || die "$file does not hold bin/$held"
    done
  else
    grep -E "^-rwxr-xr-x .* package/bin/$exe\$" <<< "$listing" >/dev/null ||
      die "$file does not hold bin/$exe as an executable"
  fi
  grep -E " package/THIRD-PARTY-NOTICES\$" <<< "$listing" >/dev/null || die "$file does not hold THIRD-PARTY-NOTICES"
  echo "$file"
done
