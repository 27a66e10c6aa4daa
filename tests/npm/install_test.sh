#!/usr/bin/env bash
# Installs the packed npm packages (scripts/pack-npm.sh) as a user would, into
# an empty npm project, offline and with an empty cache, and checks that the
# tool they install is the native build's: run through npx and through the
# launcher script, each case of the table below gives the same standard output,
# standard error, exit status and files as NATIVE_IMGB64 on a copy of the same
# folder. Then a project installed with --omit=optional, which lacks the
# platform package, gets the launcher's explanation and exit status 1.
# Usage: install_test.sh NATIVE_IMGB64 TGZ_DIR
#   TGZ_DIR holds imgb64-VERSION.tgz and imgb64-PLATFORM-VERSION.tgz for this
#   machine's platform (linux-x64 or linux-arm64).
set -euo pipefail
(($# == 2)) || { echo "usage: install_test.sh NATIVE_IMGB64 TGZ_DIR" >&2; exit 2; }
native=$(realpath -- "$1")
tgz_dir=$(realpath -- "$2")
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
trap 'rm -rf "$work"' EXIT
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
[[ $installed == "$version $version $version $version $version true" ]] ||
  fail "installed versions and sources (launcher, its three pins, platform package, local): $installed"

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
    for stream in out err status; do
      cmp -s "$work/$name.native.$stream" "$work/$name.$how.$stream" ||
        fail "$name through $how: the std$stream differs from the native build's" \
             "$(diff -a -u "$work/$name.native.$stream" "$work/$name.$how.$stream" | head -20)"
    done
    diff -r --no-dereference "$project/runs/$name/native" "$dir" > /dev/null ||
      fail "$name through $how: the files differ from the native build's" \
           "$(diff -r -q --no-dereference "$project/runs/$name/native" "$dir")"
    checked=$((checked + 1))
  done
done
# The collected module was written, so the comparisons compared something.
[ -s "$project/runs/tsgroup/npx/imagenes/imagenes.b64.ts" ] || fail "-tsgroup wrote no module"

# Without the platform package the launcher explains, and exits with 1.
bare=$work/bare
mkdir -p "$bare"
(cd "$bare" && npm init -y >/dev/null && "${npm_install[@]}" --silent --omit=optional "${launcher_tgz[0]}") ||
  fail "npm install --omit=optional of the launcher"
[ ! -e "$bare/node_modules/@imgb64" ] || fail "--omit=optional installed a platform package"
status=0
(cd "$bare" && npx imgb64 -dir imagenes) > "$work/bare.out" 2> "$work/bare.err" || status=$?
[[ $status == 1 && ! -s $work/bare.out ]] || fail "without the platform package: status $status, output $(cat "$work/bare.out")"
if ! grep -F "the binary for $host comes in the package @imgb64/$host, which is not installed" \
       "$work/bare.err" > /dev/null || ! grep -F -- "--omit=optional" "$work/bare.err" > /dev/null; then
  fail "without the platform package, stderr:" "$(cat "$work/bare.err")"
fi

elapsed=$((($(date +%s%N) - started) / 1000000))
printf 'npm install (%s, %s): %d runs the same as the native build, missing package explained, in %d.%03d s\n' \
  "$version" "$host" "$checked" $((elapsed / 1000)) $((elapsed % 1000))
