#!/usr/bin/env bash
# Runs the recipes of the README ("Names that surprise", "Using the output") as
# they are written there: blocks.mjs takes the marked blocks out of README.md,
# and each recipe below runs them in a folder of its own, with the built tool on
# the PATH as imgb64 and the npm packages that package-lock.json pins, and
# checks what they made. Every recipe of the README must be one that this file
# runs, and every one that it runs must be in the README.
# Usage: check.sh IMGB64_BINARY NPM_DIR
#   NPM_DIR: where the packages are installed (npm ci), kept between runs.
set -euo pipefail
(($# == 2)) || { echo "usage: check.sh IMGB64_BINARY NPM_DIR" >&2; exit 2; }
binary=$(realpath -- "$1")
npm_dir=$(mkdir -p -- "$2" && realpath -- "$2")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
export LC_ALL=C.UTF-8

# fail MESSAGE [DETAIL...]: each on a line of its own.
fail() {
  printf 'FAIL: %s\n' "$1" >&2
  shift
  (($# == 0)) || printf '%s\n' "$@" >&2
  exit 1
}

command -v parallel > /dev/null ||
  fail "GNU parallel, which a recipe uses, is not installed (scripts/setup.sh installs it)"
started=$(date +%s%N)

# The packages, installed again only when the lock file changed.
if ! cmp -s "$here/package-lock.json" "$npm_dir/installed-lock.json"; then
  cp "$here/package.json" "$here/package-lock.json" "$npm_dir/"
  (cd "$npm_dir" && npm ci --no-audit --no-fund --silent) || fail "npm ci in $npm_dir"
  cp "$here/package-lock.json" "$npm_dir/installed-lock.json"
fi
node_modules=$npm_dir/node_modules

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
ln -s "$binary" "$work/bin/imgb64"
export PATH=$work/bin:$PATH
# git, for the recipes that use it, reads no settings of this machine.
export GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null
export GIT_AUTHOR_NAME=recipes GIT_AUTHOR_EMAIL=recipes@example.invalid
export GIT_COMMITTER_NAME=recipes GIT_COMMITTER_EMAIL=recipes@example.invalid

blocks=$work/blocks
node "$here/blocks.mjs" "$root/README.md" "$blocks" > "$work/found" || fail "the README's recipe markers"
expected=(bundles ci-errors committed gitignore jspdf lookup names parallel pdf-lib record web)
printf '%s\n' "${expected[@]}" > "$work/expected"
diff -u "$work/expected" "$work/found" > "$work/names.diff" ||
  fail "the README's recipes (+) are not those that check.sh runs (-)" "$(cat "$work/names.diff")"

fixtures=$root/tests/fixtures/cli
# seven_images DIR: the folder that the README's bundle sizes were measured on.
seven_images() {
  mkdir -p "$1"
  cp "$root/examples/imagenes/"*.{jpg,JPG,png} "$fixtures/foto.jpg" "$fixtures/ancha.jpg" "$1/"
  (($(find "$1" -type f | wc -l) == 7)) || fail "examples/imagenes no longer gives seven images"
}

# project NAME DIR: the recipe's files in DIR, with the packages. Its own
# node_modules links to each of them, so that what a tool keeps there
# (Vite's node_modules/.vite) is the project's alone.
project() {
  mkdir -p "$2/node_modules"
  [ ! -d "$blocks/$1/files" ] || cp -r "$blocks/$1/files/." "$2/"
  ln -s "$node_modules"/* "$node_modules/.bin" "$2/node_modules/"
}

# run_recipe NAME DIR: its commands, in DIR, as a CI step runs them; the
# output in DIR.log.
run_recipe() {
  (cd "$2" && bash -e "$blocks/$1/run.sh") > "$2.log" 2>&1
}

# payload_end FILE NAME: the last 60 characters of the image NAME's Base64 text
# in the module FILE, which no other image's text holds.
payload_end() {
  local line
  line=$(grep -E "^ *(export const )?$2( =|:) \"" "$1") || fail "no image $2 in $1"
  line=${line%\"*}
  printf '%s' "${line: -60}"
}

# holds BUNDLE MODULE NAME...: the bundle holds exactly these of the module's
# seven images.
holds() {
  local bundle=$1 module=$2 name
  shift 2
  for name in Monta_a_2 ancha foto gris logo mapa playa; do
    if grep -F -q -- "$(payload_end "$module" "$name")" "$bundle"; then
      [[ " $* " == *" $name "* ]] || fail "$bundle holds the image $name, which the code does not use"
    else
      [[ " $* " != *" $name "* ]] || fail "$bundle lacks the image $name"
    fi
  done
}

# build_web VARIANT: the web project (web: as it is, with -tsgroup; record
# and lookup: with -tsgrouparray and the README's other src/main.ts) built
# with Vite and with esbuild, the bundles checked for the images they hold,
# their sizes in VARIANT.sizes.
build_web() {
  local variant=$1 dir=$work/$1 module vite_bundles
  project web "$dir"
  if [[ $variant != web ]]; then
    cp "$blocks/$variant/files/src/main.ts" "$dir/src/main.ts"
    sed -i 's/ -tsgroup"/ -tsgrouparray"/' "$dir/package.json"
    (($(grep -c -- ' -tsgrouparray"' "$dir/package.json") == 2)) ||
      fail "package.json of the web recipe: two prebuild scripts with -tsgroup expected"
  fi
  seven_images "$dir/src/imagenes"
  run_recipe web "$dir" || fail "the web recipe with the $variant src/main.ts" "$(tail -30 "$dir.log")"
  module=$dir/src/imagenes/imagenes.b64.ts
  vite_bundles=("$dir"/dist/assets/*.js)
  ((${#vite_bundles[@]} == 1)) || fail "$variant: Vite wrote ${#vite_bundles[@]} scripts"
  [ -f "$dir/dist/index.html" ] || fail "$variant: Vite wrote no index.html"
  case $variant in
    web)
      holds "${vite_bundles[0]}" "$module" logo
      holds "$dir/dist/main.js" "$module" logo ;;
    record)
      holds "${vite_bundles[0]}" "$module" logo
      holds "$dir/dist/main.js" "$module" Monta_a_2 ancha foto gris logo mapa playa ;;
    lookup)
      holds "${vite_bundles[0]}" "$module" Monta_a_2 ancha foto gris logo mapa playa
      holds "$dir/dist/main.js" "$module" Monta_a_2 ancha foto gris logo mapa playa ;;
  esac
  stat -c %s "$dir/dist/main.js" "${vite_bundles[0]}" > "$dir.sizes"
}
# The three builds at once, as they take the longest.
pids=()
for variant in web record lookup; do
  build_web "$variant" &
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do
  wait "$pid" || failed=1
done
((failed == 0)) || exit 1
declare -A size
for variant in web record lookup; do
  { read -r "size[$variant.esbuild]" && read -r "size[$variant.vite]"; } < "$work/$variant.sizes"
done
printf 'bundle sizes in bytes (esbuild, Vite): -tsgroup %s %s, -tsgrouparray %s %s, by a computed key %s %s\n' \
  "${size[web.esbuild]}" "${size[web.vite]}" "${size[record.esbuild]}" "${size[record.vite]}" \
  "${size[lookup.esbuild]}" "${size[lookup.vite]}"

# The README's table of them: a row per variant, in this order, each size
# within 5 % of the measured one.
mapfile -t rows < "$blocks/bundles/table"
((${#rows[@]} == 3)) || fail "the table of bundle sizes has ${#rows[@]} rows, 3 expected"
variants=(web record lookup)
keys=("import { logo }" "images.logo" "images[")
for i in 0 1 2; do
  IFS=$'\t' read -r label esbuild vite <<< "${rows[i]}"
  [[ $label == *"${keys[i]}"* ]] || fail "row $((i + 1)) of the table of bundle sizes is not about ${keys[i]}: $label"
  for bundler in esbuild vite; do
    stated=${!bundler}
    [[ $stated =~ ^([0-9]+(\.[0-9])?)\ kB$ ]] || fail "not a size in kB: $stated"
    measured=${size[${variants[i]}.$bundler]}
    awk -v s="${BASH_REMATCH[1]}" -v m="$measured" 'BEGIN { exit !(m >= s * 950 && m <= s * 1050) }' ||
      fail "the README gives $stated for $label with $bundler; the bundle has $measured bytes"
  done
done

# .gitignore: every output form, the hidden module of -dir . and a temporary
# file are ignored; the images are not.
dir=$work/gitignore
project gitignore "$dir"
rm -r "$dir/node_modules"
git -C "$dir" init -q
seven_images "$dir/src/imagenes"
(cd "$dir" && printf '?? %s\n' .gitignore src/imagenes/* | sort) > "$work/images"
for form in "" -ts -tsgroup -tsgrouparray; do
  imgb64 -dir "$dir/src/imagenes" $form > /dev/null
done
(cd "$dir/src/imagenes" && imgb64 -dir . -tsgroup > /dev/null)
[ -f "$dir/src/imagenes/..b64.ts" ] || fail "-dir . wrote no ..b64.ts"
: > "$dir/src/imagenes/.imgb64-3f2a.tmp"
(cd "$dir" && git status --porcelain -z --untracked-files=all | tr '\0' '\n' | sort) > "$work/untracked"
diff -u "$work/images" "$work/untracked" > "$work/gitignore.diff" ||
  fail "with the README's .gitignore, git sees (+) more or less than the images (-)" "$(cat "$work/gitignore.diff")"

# A committed module that is current passes; an image changed without it fails.
dir=$work/committed
mkdir -p "$dir"
git -C "$dir" init -q
seven_images "$dir/src/imagenes"
imgb64 -dir "$dir/src/imagenes" -tsgroup > /dev/null
git -C "$dir" add -A && git -C "$dir" commit -q -m images
run_recipe committed "$dir" || fail "the committed recipe on a current module" "$(cat "$dir.log")"
cp "$fixtures/foto.jpg" "$dir/src/imagenes/playa.jpg"
git -C "$dir" commit -q -m "new playa.jpg" -- src/imagenes/playa.jpg
! run_recipe committed "$dir" || fail "the committed recipe passed with an image changed and its module not"
grep -q 'out of date' "$dir.log" || fail "the committed recipe's message" "$(cat "$dir.log")"

# The PDFs: one page per image, each of the five JPEGs stored as a JPEG and
# each of the two PNGs compressed as a PNG.
for recipe in pdf-lib jspdf; do
  dir=$work/$recipe
  project "$recipe" "$dir"
  seven_images "$dir/imagenes"
  run_recipe "$recipe" "$dir" || fail "the $recipe recipe" "$(tail -30 "$dir.log")"
  [ -f "$dir/album.pdf" ] || fail "the $recipe recipe wrote no album.pdf"
  # Node finds pdf-lib from the script's folder: the script goes beside the PDF.
  cp "$here/pdf_images.mjs" "$dir/"
  contents=$(cd "$dir" && node pdf_images.mjs album.pdf) || fail "$recipe: album.pdf does not load"
  [[ $contents == "pages 7, jpeg 5, png 2, other 0" ]] || fail "$recipe: album.pdf holds $contents"
done
# What the README says of the two libraries: pdf-lib's embedJpg refuses a PNG
# payload, jsPDF finds the format in the bytes, and both take a module's data
# URL of a PNG.
facts=$(cd "$work/pdf-lib" && node --input-type=module - <<'JS'
import { readFileSync } from "node:fs";
import { PDFDocument } from "pdf-lib";
import { jsPDF } from "jspdf";
const png = readFileSync("imagenes/logo.base64", "utf8");
const jpeg = readFileSync("imagenes/playa.base64", "utf8");
const pdf = await PDFDocument.create();
const refusal = await pdf.embedJpg(png).then(() => "accepted", (e) => e.message);
const fromUrl = (await pdf.embedPng(`data:image/jpeg;base64,${png}`)).width;
const doc = new jsPDF({ compress: true });
doc.addImage(jpeg, "PNG", 0, 0, 10, 10);
doc.addImage(`data:image/jpeg;base64,${png}`, "PNG", 0, 0, 10, 10);
const pages = Buffer.from(doc.output("arraybuffer")).toString("latin1");
console.log([refusal, fromUrl, pages.includes("/DCTDecode"), pages.includes("/FlateDecode")].join("|"));
JS
) || fail "the checks of pdf-lib and jsPDF did not run"
[[ $facts == "SOI not found in JPEG|300|true|true" ]] || fail "pdf-lib and jsPDF no longer do what the README says: $facts"

# The CI step passes on good images and fails, saying so, on a damaged one.
dir=$work/ci-errors
seven_images "$dir/src/imagenes"
run_recipe ci-errors "$dir" || fail "the ci-errors recipe on good images" "$(cat "$dir.log")"
cp "$fixtures/cortada.jpg" "$dir/src/imagenes/rota.jpg"
! run_recipe ci-errors "$dir" || fail "the ci-errors recipe passed with a damaged image"
grep -q '^imgb64: 1 image(s) could not be converted$' "$dir.log" || fail "the ci-errors recipe's message" "$(cat "$dir.log")"

# GNU parallel: a module in each folder, blanks in names included; then a
# damaged image in one of them fails the step.
dir=$work/parallel
for folder in viaje boda "fiesta de fin"; do
  mkdir -p "$dir/fotos/$folder"
  cp "$fixtures/foto.jpg" "$fixtures/logo.png" "$dir/fotos/$folder/"
done
run_recipe parallel "$dir" || fail "the parallel recipe" "$(cat "$dir.log")"
for folder in viaje boda "fiesta de fin"; do
  [ -s "$dir/fotos/$folder/$folder.b64.ts" ] || fail "the parallel recipe made no module in fotos/$folder"
  grep -q -F "fotos/$folder"$'\t''✓ Archivo generado' "$dir/imgb64.log" || fail "no tagged line of fotos/$folder"
done
cp "$fixtures/cortada.jpg" "$dir/fotos/boda/rota.jpg"
! run_recipe parallel "$dir" || fail "the parallel recipe passed with a damaged image"

# The session of names: the set-up that the README describes, then each
# command, what it prints (standard output and error) compared with the text.
dir=$work/names
mkdir -p "$dir/fotos" "$dir/mis fotos"
cp "$fixtures/foto.jpg" "$dir/fotos/IMG_1.JPG"
cp "$fixtures/foto.jpg" "$dir/fotos/Montaña.jpg"
cp "$fixtures/foto.jpg" "$dir/fotos/foto.jpg"
cp "$fixtures/logo.png" "$dir/fotos/foto.png"
cp "$fixtures/cortada.jpg" "$dir/fotos/rota.jpg"
cp "$fixtures/foto.jpg" "$dir/mis fotos/foto.jpg"
script=$work/session.sh
while IFS= read -r line; do
  [[ $line == '$ '* ]] || continue
  printf 'printf "%%s\\n" %q\n{ %s\n} 2>&1\n' "$line" "${line#'$ '}"
done < "$blocks/names/session" > "$script"
(cd "$dir" && bash "$script") > "$work/session.out" || true
diff -u "$blocks/names/session" "$work/session.out" > "$work/session.diff" ||
  fail "the README's session of names (-) is not what the tool prints (+)" "$(cat "$work/session.diff")"

elapsed=$((($(date +%s%N) - started) / 1000000))
printf "README recipes: %d run as written, in %d.%03d s\n" "${#expected[@]}" $((elapsed / 1000)) $((elapsed % 1000))
