#!/usr/bin/env bash
# Installs the packed npm packages (scripts/pack-npm.sh) as a user would, into
# an empty npm project, offline and with an empty cache, and checks that the
# tool they install is the native build's: run through npx and through the
# launcher script, each case of the table below gives the same standard output,
# standard error, exit status and files as NATIVE_IMGB64 on a copy of the same
# folder, and the packages carry their licences. Then projects that lack the
# platform package, installed from a registry on 127.0.0.1 as from npm's
# (optional dependencies omitted on the command line or in .npmrc, a registry
# that does not serve the package, an install for another platform), get the
# launcher's explanation of that cause and exit status 1, and what it says to
# run mends them.
# Usage: install_test.sh NATIVE_IMGB64 TGZ_DIR
#   TGZ_DIR holds imgb64-VERSION.tgz and imgb64-PLATFORM-VERSION.tgz for this
#   machine's platform (linux-x64 or linux-arm64), and may hold
#   imgb64-wasm32-VERSION.tgz.
set -euo pipefail
(($# == 2)) || { echo "usage: install_test.sh NATIVE_IMGB64 TGZ_DIR" >&2; exit 2; }
native=$(realpath -- "$1")
tgz_dir=$(realpath -- "$2")
here=$(cd "$(dirname "$0")" && pwd)
fixtures=$(cd "$(dirname "$0")/../fixtures/cli" && pwd)
export LC_ALL=C.UTF-8

# fail MESSAGE [DETAIL...]: each on a line of its own.
fail() {
  printf 'FAIL: %s\n' "$1" >&2
  shift
  (($# == 0)) || printf '%s\n' "$@" >&2
  exit 1
}

shopt -s nullglob
host=$(node -p 'process.platform + "-" + process.arch')
launcher_tgz=("$tgz_dir"/imgb64-[0-9]*.tgz)
((${#launcher_tgz[@]} == 1)) || fail "$tgz_dir must hold one imgb64-VERSION.tgz"
version=${launcher_tgz[0]##*/imgb64-}
version=${version%.tgz}
platform_tgz=$tgz_dir/imgb64-$host-$version.tgz
[ -f "$platform_tgz" ] || fail "$tgz_dir holds no imgb64-$host-$version.tgz for this machine"

work=$(mktemp -d)
registries=()
trap 'if ((${#registries[@]})); then kill "${registries[@]}" 2>/dev/null || true; fi; rm -rf "$work"' EXIT
# npm reads no settings of this machine's user, and never the network; npx is
# then run as users type it.
: > "$work/npmrc"
export npm_config_userconfig=$work/npmrc npm_config_update_notifier=false npm_config_offline=true
npm_install=(npm install --offline --no-audit --no-fund --cache "$work/cache")

started=$(date +%s%N)

# Both tarballs in one command: the platform package that npm installs from its
# tarball is the one that the launcher's optional dependency asks for, so npm
# looks for it nowhere else. The other platforms' packages, which it cannot
# fetch offline, are optional and left out.
project=$work/project
mkdir -p "$project"
(cd "$project" && npm init -y >/dev/null && "${npm_install[@]}" --silent "${launcher_tgz[0]}" "$platform_tgz") ||
  fail "npm install of the packages"
# shellcheck disable=SC2016 # the template literal is JavaScript's
installed=$(cd "$project" && node -e '
  const lock = require("./package-lock.json").packages;
  const launcher = lock["node_modules/imgb64"], binary = lock[`node_modules/@imgb64/${process.argv[1]}`];
  console.log(launcher.version, Object.values(launcher.optionalDependencies).join(" "),
              binary.version, binary.resolved.startsWith("file:"));
' "$host")
[[ $installed == "$version $version $version $version $version $version true" ]] ||
  fail "installed versions and sources (launcher, its four pins, platform package, local): $installed"

# A case: a name, the exit status it must have, and the arguments, run in a
# folder holding imagenes/ with a copy of every fixture image.
cases=(
  "tsgroup 0 -dir imagenes -tsgroup"
  "per-image 0 -dir imagenes -ts -width 2"
  "no-folder 1 -dir falta"
  "bad-flag 2 -width abc -dir imagenes"
)
# The three ways of starting the tool: the native build under the command's
# name (which the help screen shows), npx, and node with the launcher.
runners=(native npx node)
start() {
  local how=$1
  shift
  case $how in
    native) exec -a imgb64 "$native" "$@" ;;
    npx) exec npx imgb64 "$@" ;;
    node) exec node "$project/node_modules/imgb64/bin/imgb64.js" "$@" ;;
  esac
}

# same_as_native NAME TAG DIR WHAT: the run of case NAME kept as $work/NAME.TAG.*,
# which left DIR, gave what the native build gave; WHAT names the run.
same_as_native() {
  local name=$1 tag=$2 dir=$3 what=$4 stream
  for stream in out err status; do
    cmp -s "$work/$name.native.$stream" "$work/$name.$tag.$stream" ||
      fail "$what: the std$stream differs from the native build's" \
           "$(diff -a -u "$work/$name.native.$stream" "$work/$name.$tag.$stream" | head -20)"
  done
  diff -r --no-dereference "$project/runs/$name/native" "$dir" > /dev/null ||
    fail "$what: the files differ from the native build's" \
         "$(diff -r -q --no-dereference "$project/runs/$name/native" "$dir")"
}

checked=0
for entry in "${cases[@]}"; do
  read -r name expected args <<< "$entry"
  read -ra args <<< "$args"
  for how in "${runners[@]}"; do
    # Inside the project, where npx finds its imgb64.
    dir=$project/runs/$name/$how
    mkdir -p "$dir/imagenes"
    cp "$fixtures"/*.jpg "$fixtures"/*.png "$dir/imagenes/"
    status=0
    (cd "$dir" && start "$how" "${args[@]}") > "$work/$name.$how.out" 2> "$work/$name.$how.err" < /dev/null ||
      status=$?
    echo "$status" > "$work/$name.$how.status"
    [[ $status == "$expected" ]] || fail "$name through $how: exit status $status, expected $expected"
    [[ $how == native ]] && continue
    same_as_native "$name" "$how" "$dir" "$name through $how"
    checked=$((checked + 1))
  done
done
# The collected module was written, so the comparisons compared something.
[ -s "$project/runs/tsgroup/npx/imagenes/imagenes.b64.ts" ] || fail "-tsgroup wrote no module"

# The WebAssembly build, where no binary fits, when TGZ_DIR holds its package:
# installed for a simulated macOS on Apple silicon and a simulated FreeBSD
# (npm's --os and --cpu) and run with Node's process.platform and process.arch
# made theirs in the launcher's process alone (a preload that looks at the
# script it starts), it gives what the native build gives; a run ended by a
# signal ends the launcher by it and leaves no temporary file.
wasm_tgz=$tgz_dir/imgb64-wasm32-$version.tgz
simulated_runs=0
if [ -f "$wasm_tgz" ]; then
  cat > "$work/pretend.js" <<'JS'
'use strict';
const [platform, arch] = process.env.IMGB64_TEST_PLATFORM.split('-');
if (/node_modules[\\/](\.bin[\\/]imgb64|imgb64[\\/]bin[\\/]imgb64\.js)$/.test(process.argv[1] ?? '')) {
  Object.defineProperty(process, 'platform', { value: platform });
  Object.defineProperty(process, 'arch', { value: arch });
}
JS
  for simulated in darwin-arm64 freebsd-x64; do
    sim=$work/simulated-$simulated
    mkdir -p "$sim"
    (cd "$sim" && npm init -y >/dev/null &&
       "${npm_install[@]}" --silent --os="${simulated%-*}" --cpu="${simulated#*-}" "${launcher_tgz[0]}" "$wasm_tgz") ||
      fail "npm install for $simulated"
    [ -s "$sim/node_modules/@imgb64/wasm32/bin/imgb64.wasm" ] || fail "$simulated: the WebAssembly build was not installed"
    [ -s "$sim/node_modules/@imgb64/wasm32/THIRD-PARTY-NOTICES" ] || fail "$simulated: the WebAssembly build carries no THIRD-PARTY-NOTICES"
    [ ! -e "$sim/node_modules/@imgb64/$host" ] || fail "$simulated: the package for $host was installed"
    for entry in "${cases[@]}"; do
      read -r name expected args <<< "$entry"
      read -ra args <<< "$args"
      dir=$sim/runs/$name
      mkdir -p "$dir/imagenes"
      cp "$fixtures"/*.jpg "$fixtures"/*.png "$dir/imagenes/"
      status=0
      (cd "$dir" && NODE_OPTIONS="--require=$work/pretend.js" IMGB64_TEST_PLATFORM=$simulated exec npx imgb64 "${args[@]}") \
        > "$work/$name.sim.out" 2> "$work/$name.sim.err" < /dev/null || status=$?
      echo "$status" > "$work/$name.sim.status"
      same_as_native "$name" sim "$dir" "$name on $simulated"
      simulated_runs=$((simulated_runs + 1))
    done
  done
  # The command-line case table through the launcher on the WebAssembly road,
  # for the last simulated platform.
  NODE_OPTIONS="--require=$work/pretend.js" IMGB64_TEST_PLATFORM=$simulated \
    bash "$here/../cli/run.sh" --platform wasm --name imgb64 \
    node "$sim/node_modules/imgb64/bin/imgb64.js" > "$work/cli.log" 2>&1 ||
    fail "the command-line cases through the launcher on $simulated" "$(grep -a -E -A12 '^FAIL' "$work/cli.log" | head -40)"
  echo "through the launcher on $simulated: $(grep -a '^cli cases' "$work/cli.log" | tail -1)"
  # Signals at a moment in the middle of a run of many images, sent to the
  # launcher alone, as a terminal's Ctrl+C, a kill and a closed terminal send them.
  many=$sim/runs/many
  mkdir -p "$many"
  for i in $(seq 40); do
    for image in "$fixtures"/*.jpg "$fixtures"/*.png; do cp "$image" "$many/$i-${image##*/}"; done
  done
  for signal in INT TERM HUP; do
    find "$many" -name '*.base64' -delete
    NODE_OPTIONS="--require=$work/pretend.js" IMGB64_TEST_PLATFORM=$simulated \
      node "$sim/node_modules/imgb64/bin/imgb64.js" -dir "$many" > /dev/null 2>&1 < /dev/null &
    pid=$!
    for _ in $(seq 200); do
      [ -z "$(find "$many" -name '*.base64' -print -quit)" ] || break
      sleep 0.02
    done
    kill -s "$signal" "$pid"
    status=0
    # Without the shell's report of a job that a signal ended.
    { wait "$pid"; } 2>/dev/null || status=$?
    [[ $status == $((128 + $(kill -l "$signal"))) ]] || fail "SIG$signal on $simulated: status $status"
    leftover=$(find "$many" -name '.imgb64-*')
    [ -z "$leftover" ] || fail "SIG$signal on $simulated left temporary files" "$leftover"
  done
fi

# The launcher carries the LICENSE; the platform package, with the binary, also
# the THIRD-PARTY-NOTICES of what the binary links.
for file in imgb64/LICENSE "@imgb64/$host/LICENSE" "@imgb64/$host/THIRD-PARTY-NOTICES"; do
  [ -s "$project/node_modules/$file" ] || fail "the installed packages hold no $file"
done
[ ! -e "$project/node_modules/imgb64/THIRD-PARTY-NOTICES" ] ||
  fail "the launcher, which holds no binary, carries THIRD-PARTY-NOTICES"

# Packages for the other platforms, for the registry to serve: a manifest with
# their os and cpu is what npm chooses by.
stand_ins=()
for platform in linux-x64 linux-arm64 win32-x64; do
  [[ $platform != "$host" ]] || continue
  other=$platform
  mkdir -p "$work/stand-ins/$platform"
  printf '{"name":"@imgb64/%s","version":"%s","os":["%s"],"cpu":["%s"]}\n' \
    "$platform" "$version" "${platform%-*}" "${platform#*-}" > "$work/stand-ins/$platform/package.json"
  stand_ins+=("$work/stand-ins/$(cd "$work/stand-ins/$platform" && npm pack --silent --pack-destination ..)")
done

# start_registry NAME TARBALL...: a registry on 127.0.0.1 that serves the
# packages of the tarballs; its address in REPLY.
start_registry() {
  local port=$work/$1.port
  shift
  node "$here/registry.js" "$port" "$@" &
  registries+=($!)
  for _ in $(seq 100); do
    [ -s "$port" ] && break
    sleep 0.1
  done
  [ -s "$port" ] || fail "the registry on 127.0.0.1 did not start"
  REPLY=http://127.0.0.1:$(cat "$port")/
}
start_registry full "${launcher_tgz[0]}" "$platform_tgz" "${stand_ins[@]}"
full=$REPLY
start_registry without "${launcher_tgz[0]}" "${stand_ins[@]}"
without=$REPLY

# registry_npm REGISTRY ARGUMENT...: npm with REGISTRY, which it may reach, and
# the cache of the scenario that runs it.
registry_npm() {
  npm_config_offline=false npm_config_registry=$1 npm_config_noproxy=127.0.0.1 npm_config_cache=$cache \
    npm_config_audit=false npm_config_fund=false npm_config_loglevel=silent npm "${@:2}"
}

# missing NAME REGISTRY NPMRC EXPECTED REMEDY MEND [OPTION...]: imgb64
# installed from REGISTRY with the OPTIONs, in a project whose .npmrc holds
# NPMRC, lacks the platform package; the launcher exits with 1 and says
# EXPECTED, and REMEDY on its last line; MEND, the shell command that does what
# REMEDY says, makes imgb64 run.
missing() {
  local name=$1 registry=$2 npmrc=$3 expected=$4 remedy=$5 mend=$6 dir=$work/missing/$1 status=0
  local cache=$work/cache-$1
  shift 6
  mkdir -p "$dir"
  printf '%s\n' "$npmrc" > "$dir/.npmrc"
  (cd "$dir" && npm init -y >/dev/null &&
     registry_npm "$registry" install "$@" "imgb64@$version") || fail "$name: npm install $* imgb64@$version"
  [ ! -e "$dir/node_modules/@imgb64/$host" ] || fail "$name: the platform package was installed"
  (cd "$dir" && npx imgb64 -dir imagenes) > "$work/$name.out" 2> "$work/$name.err" < /dev/null || status=$?
  [[ $status == 1 && ! -s $work/$name.out ]] ||
    fail "$name: status $status, output $(cat "$work/$name.out")"
  if ! grep -qF -- "imgb64: the binary for $host comes in the package @imgb64/$host$expected" "$work/$name.err" ||
     [[ $(tail -n1 "$work/$name.err") != *"$remedy"* ]]; then
    fail "$name: the launcher does not say: ...$expected ... $remedy" "$(cat "$work/$name.err")"
  fi
  (cd "$dir" && eval "$mend") || fail "$name: $mend"
  (cd "$dir" && npx imgb64 -h) > /dev/null 2> "$work/$name.err" < /dev/null ||
    fail "$name: imgb64 does not run after: $mend" "$(cat "$work/$name.err")"
}
# shellcheck disable=SC2016 # each MEND is expanded where it runs
{
  missing omitted "$full" "" ", which $work/missing/omitted/package-lock.json lists but npm did not install" \
    "Install it with npm install --include=optional" 'registry_npm "$full" install --include=optional' \
    --omit=optional
  missing omitted-in-npmrc "$full" "omit=optional" \
    ", an optional dependency of imgb64, which npm is set to leave out (omit=optional)" \
    "Install it with npm install --include=optional" 'registry_npm "$full" install --include=optional'
  missing not-served "$without" "" ", which npm could not get when it installed imgb64" \
    "and run npm install again" 'registry_npm "$full" install'
  missing other-platform "$full" "" ", but @imgb64/$other, the one for $other, is installed instead" \
    "delete node_modules and run npm install" 'rm -rf node_modules && registry_npm "$full" install' \
    "--os=${other%-*}" "--cpu=${other#*-}"
}

elapsed=$((($(date +%s%N) - started) / 1000000))
printf 'npm install (%s, %s): %d runs the same as the native build, %d on simulated platforms through the WebAssembly build, licences carried, 4 causes of a missing package explained and mended, in %d.%03d s\n' \
  "$version" "$host" "$checked" "$simulated_runs" $((elapsed / 1000)) $((elapsed % 1000))
