#!/usr/bin/env bash
# Builds the WebAssembly tool (preset wasm, its libraries by
# scripts/build-static-libraries.sh wasm32-emscripten) and holds it, run by
# Node.js, to the native release build byte for byte: every fixture folder in
# each output form, with and without -width 37 (standard output, standard
# error, exit status and the files written); the command-line case table; the
# error texts of files that uid 65534 may not read or write (as root); paths
# absolute and relative, non-ASCII names, a console pipe closed early.
#
# Usage: test-wasm.sh [NATIVE]
#   NATIVE   the native imgb64 to compare with; by default one is built with
#            the release preset in build/test-wasm-native.
# The WebAssembly build goes to build/wasm. Exits 0 when every comparison held.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
export NODE_PATH=/usr/share/nodejs

bash scripts/install-missing.sh emscripten
bash scripts/build-static-libraries.sh wasm32-emscripten
cmake --preset wasm >/dev/null
cmake --build --preset wasm >/dev/null
wasm=(node "$root/build/wasm/imgb64.js")

if (($#)); then
  native=$(realpath "$1")
else
  bash scripts/build-static-libraries.sh x86_64-linux-gnu
  cmake --preset release -B build/test-wasm-native -DIMGB64_TESTS=OFF -DIMGB64_BENCH=OFF >/dev/null
  cmake --build build/test-wasm-native --target imgb64 >/dev/null
  native=$root/build/test-wasm-native/imgb64
fi

work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
failures=0

# record NAME DIR COMMAND...: runs COMMAND in DIR and keeps, in $work/NAME.txt,
# its status, standard output and error, and the name and bytes of every file
# under DIR afterwards.
record() {
  local name=$1 dir=$2 status=0
  shift 2
  (cd "$dir" && "$@" > "$work/$name.out" 2> "$work/$name.err") || status=$?
  {
    echo "status $status"
    echo "--- stdout"; cat "$work/$name.out"
    echo "--- stderr"; cat "$work/$name.err"
    echo "--- files"
    (cd "$dir" && find . -type f -print0 | sort -z | xargs -0r sha256sum)
  } > "$work/$name.txt"
}

# compare CASE SETUP ARGS...: SETUP (a function given the folder) prepares
# $work/run for each build in turn, which runs there with ARGS (behind the
# words of `wrap`) and must leave the same as the other.
wrap=()
compare() {
  local case=$1 setup=$2 build
  shift 2
  for build in native wasm; do
    rm -rf "$work/run"
    mkdir "$work/run"
    "$setup" "$work/run"
    if [[ $build == native ]]; then
      record native "$work/run" "${wrap[@]}" "$native" "$@"
    else
      record wasm "$work/run" "${wrap[@]}" "${wasm[@]}" "$@"
    fi
  done
  if ! diff -u "$work/native.txt" "$work/wasm.txt" > "$work/diff"; then
    echo "FAIL $case"
    sed 's/^/  /' "$work/diff" | head -40
    failures=$((failures + 1))
  fi
}

fixture=
copy_fixture() { mkdir "$1/imágenes"; cp -a "$fixture"/. "$1/imágenes/"; }

cases=0
for folder in tests/fixtures/*/; do
  fixture=$root/$folder
  for form in "" -ts -tsgroup -tsgrouparray; do
    for width in "" "-width 37"; do
      # shellcheck disable=SC2086 # the form and width are words or nothing
      compare "$(basename "$folder") $form $width" copy_fixture -dir imágenes $form $width
      # The same with the folder given by its absolute path.
      # shellcheck disable=SC2086
      [[ -n $form$width ]] || compare "$(basename "$folder") absolute" copy_fixture \
        -dir "$work/run/imágenes" $form $width
      cases=$((cases + 1))
    done
  done
done
echo "fixtures: $cases runs compared"

# A console pipe closed after the first line.
fixture=$root/tests/fixtures/jpeg
wrap=(bash -c '"$@" | head -1' -)
compare "pipe closed" copy_fixture -dir imágenes
wrap=()

# Error texts as a user without rights to the folder or its files.
unreadable() {
  copy_fixture "$1"
  chmod 000 "$1/imágenes"/*
  chmod 555 "$1/imágenes"
}
if [[ $(id -u) == 0 ]] && command -v setpriv >/dev/null; then
  chmod 755 "$work"
  wrap=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  compare "errno cases as uid 65534" unreadable -dir imágenes
  compare "errno cases as uid 65534, -tsgroup" unreadable -dir imágenes -tsgroup
  wrap=()
fi

# The command-line cases; the help screen names the script's path without .js.
if ! bash tests/cli/run.sh --platform wasm --name "$root/build/wasm/imgb64" "${wasm[@]}" > "$work/cli.log" 2>&1; then
  grep -a -E '^(FAIL|cli cases|failed:)' "$work/cli.log"
  failures=$((failures + 1))
else
  tail -1 "$work/cli.log"
fi

if ((failures)); then
  echo "test-wasm: $failures comparisons failed"
  exit 1
fi
echo "test-wasm: the WebAssembly build writes what the native build writes"
