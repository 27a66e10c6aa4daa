#!/usr/bin/env bash
# Generates every kind of module from a folder whose file names are reserved
# words, repeats, digits and non-ASCII letters, and compiles them with the
# TypeScript compiler (strict) together with a file that uses the exports.
# Usage: check.sh IMGB64_BINARY
set -euo pipefail
binary=$1
here=$(cd "$(dirname "$0")" && pwd)
fixtures="$here/../fixtures/cli"

if [ ! -x "$here/node_modules/.bin/tsc" ]; then
  (cd "$here" && npm ci --no-audit --no-fund --silent)
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

make_folder() {
  mkdir -p "$1"
  for name in class.png new.jpg await.jpeg foto-1.jpg foto_1.png "foto 1.JPG" \
              "2024 viaje.png" "ñandú.jpeg" .png a.jpg a.png "Mi Foto (2).JPG"; do
    case "$name" in
      *.png) cp "$fixtures/logo.png" "$1/$name" ;;
      *) cp "$fixtures/foto.jpg" "$1/$name" ;;
    esac
  done
}

make_folder "$work/porimagen"
make_folder "$work/grupo"
make_folder "$work/registro"
"$binary" -dir "$work/porimagen" -ts >/dev/null
"$binary" -dir "$work/grupo" -tsgroup >/dev/null
"$binary" -dir "$work/registro" -tsgrouparray >/dev/null

cat > "$work/uso.ts" <<'TS'
import { class_ } from "./porimagen/class.b64";
import { new_ } from "./porimagen/new.b64";
import { img_2024_viaje } from "./porimagen/2024 viaje.b64";
import { image } from "./porimagen/.b64";
import * as grupo from "./grupo/grupo.b64";
import { images } from "./registro/registro.b64";

const sueltas: string[] = [class_, new_, img_2024_viaje, image];
const juntas: string[] = [
  grupo.class_, grupo.new_, grupo.await_, grupo.foto_1, grupo.foto_1_2, grupo.foto_1_3,
  grupo.img_2024_viaje, grupo._and_, grupo.image, grupo.a, grupo.a_2, grupo.Mi_Foto__2_,
];
const registro: Record<string, string> = images;
const claves: string[] = [images.class, images.new, images.await, images.foto_1_2, images.a_2];
export const todas: string[] = [...sueltas, ...juntas, ...claves, ...Object.values(registro)];
TS

cat > "$work/tsconfig.json" <<'JSON'
{
  "compilerOptions": {
    "strict": true,
    "noEmit": true,
    "target": "es2022",
    "module": "esnext",
    "moduleResolution": "bundler",
    "noUncheckedIndexedAccess": false
  },
  "include": ["**/*.ts"]
}
JSON
"$here/node_modules/.bin/tsc" -p "$work/tsconfig.json"
echo "generated modules compile"
