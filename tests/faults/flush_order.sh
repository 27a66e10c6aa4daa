#!/usr/bin/env bash
# Checks that every output is on the disk before it takes its place, with the
# calls of real runs recorded in order by the preloaded FAULT_SHIM: for every
# rename of a temporary file over an output, that file was flushed after its
# last write and before the rename; the renames come in the order of the result
# lines; and the folder itself is flushed after the last rename and before the
# line that closes the run. Runs each road on a folder of images, some sharing
# an output name and some failing, on every core and on one.
# Usage: flush_order.sh IMGB64_BINARY FAULT_SHIM
set -euo pipefail
binary=$(realpath "$1")
shim=$(realpath "$2")
fixtures=$(cd "$(dirname "$0")/../fixtures/cli" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"

mkdir "$work/template"
for i in $(seq -w 1 30); do
  cp "$fixtures/foto.jpg" "$work/template/foto$i.jpg"
  cp "$fixtures/logo.png" "$work/template/logo$i.png"
done
cp "$fixtures/ancha.jpg" "$work/template/foto01.jpeg"
echo "no es una imagen" >"$work/template/roto.jpg"

failures=0
# Checks the trace $1 of a run whose stdout is $2; $3 is the line that closes
# the run.
check_trace() {
  local trace=$1 out=$2 closing=$3
  local problems
  problems=$(awk -v closing="$closing" '
    $1 == "write" { written[$2] = NR }
    $1 == "flush" { flushed[$2] = NR; if ($2 == "imagenes") folder = NR }
    $1 == "rename" {
      renames++; last = NR; order = order " " $3
      if (!($2 in flushed) || flushed[$2] < written[$2]) print "not flushed before its rename: " $0
    }
    $1 == "stdout" && index($0, closing) { closed = NR }
    END {
      if (renames == 0) print "no rename"
      if (!closed) print "no closing line"
      else if (!folder || folder < last || folder > closed) print "folder not flushed between the last rename and the closing line"
      print "order" order
    }' "$trace")
  local expected
  expected="order$(grep -o -e '✓ Generado: .*' -e '✓ Archivo generado: .*' "$out" |
    sed 's/.*generado: \(.*\)/ imagenes\/\1/I' | tr -d '\n')"
  if [ "$(grep -v '^order' <<<"$problems")" != "" ] || [ "$(grep '^order' <<<"$problems")" != "$expected" ]; then
    echo "FAIL ($trace):"
    grep -v '^order' <<<"$problems" || true
    [ "$(grep '^order' <<<"$problems")" = "$expected" ] || echo "renames out of order"
    failures=$((failures + 1))
  fi
}

for cores in all one; do
  for flags in "" "-ts" "-tsgroup"; do
    dir="$work/run-$cores${flags}"
    mkdir -p "$dir/imagenes"
    cp "$work/template/"* "$dir/imagenes/"
    prefix=()
    [ "$cores" = one ] && prefix=(taskset -c 0)
    # shellcheck disable=SC2086
    (cd "$dir" && FAULT_DIR=imagenes/ FAULT_TRACE="$dir/trace" LD_PRELOAD="$shim" \
      "${prefix[@]}" "$binary" -dir imagenes $flags >out)
    closing=" imágenes procesadas correctamente"
    check_trace "$dir/trace" "$dir/out" "$closing"
    echo "$cores ${flags:-plain}: $(grep -c '^rename' "$dir/trace") renames," \
      "$(grep -c '^flush' "$dir/trace") flushes checked"
  done
done
((failures == 0)) || exit 1
echo "every output flushed before its rename, renames in order, folder flushed before the count"
