#!/usr/bin/env bash
# The Windows tool as users run it, under wine: each case sets up a scratch
# folder, runs imgb64.exe in it and compares the exact standard output, standard
# error and exit status, then the files left behind. Where the text holds the
# system's description of an error, the case writes <OS>: it stands for any
# non-empty text, because the wording is wine's here and the user's language on
# Windows.
# Usage: e2e.sh IMGB64_EXE [LINUX_IMGB64]. With the Linux build given, the files
# of a conversion are also compared with that build's, byte for byte.
# Needs the wine environment that scripts/test-windows.sh sets up.
set -uo pipefail
exe=$(realpath "$1")
linux=${2:+$(realpath "$2")}
fixtures=$(cd "$(dirname "$0")/../fixtures" && pwd)
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT

passed=0
failed=0
name=
case_failed=0
dir=
steps=()
args=()

fail() {
  echo "FAILED $name: $*"
  case_failed=1
}

# Counts the case that ran last, if any.
tally() {
  [ -n "$name" ] || return 0
  if ((case_failed)); then failed=$((failed + 1)); else passed=$((passed + 1)); fi
}

# A new case in a fresh folder.
case_() {
  tally
  name=$1
  case_failed=0
  dir=$work/$name
  steps=()
  mkdir -p "$dir"
}

# One set-up step: "d PATH" a folder, "f PATH FIXTURE" a copy of a fixture,
# "t PATH TEXT" a text file, "l PATH TARGET" a symbolic link, "r PATH" read-only.
apply_step() {
  local at=$1 op=$2 path=$3 arg=${4-}
  case $op in
    d) mkdir -p "$at/$path" ;;
    f) cp "$fixtures/$arg" "$at/$path" ;;
    t) printf '%s' "$arg" > "$at/$path" ;;
    l) ln -s "$arg" "$at/$path" ;;
    r) chmod a-w "$at/$path" ;;
  esac
}
given() {
  steps+=("$(printf '%q ' "$@")")
  apply_step "$dir" "$@"
}

# The whole of a file, trailing line feeds included.
content_of() {
  local text
  text=$(cat "$1"; printf x)
  REPLY=${text%x}
}

# A glob that matches `text` literally, except that each <OS> matches any
# non-empty text.
glob_of() {
  local text=$1 glob= piece
  while :; do
    piece=${text%%'<OS>'*}
    piece=${piece//\\/\\\\}; piece=${piece//\*/\\*}; piece=${piece//\?/\\?}
    piece=${piece//\[/\\[}; piece=${piece//\]/\\]}
    glob+=$piece
    [[ $text == *'<OS>'* ]] || break
    glob+='?*'
    text=${text#*'<OS>'}
  done
  REPLY=$glob
}

# A run that hangs (as one opening a device would) is ended after a minute and
# fails with status 124.
run() {
  args=("$@")
  (cd "$dir" && timeout 60 wine "$exe" "$@" > "$work/.out" 2> "$work/.err" < /dev/null)
  status=$?
}

# expect STATUS STDOUT STDERR: the outcome of the last run.
expect() {
  local out err
  content_of "$work/.out"; out=$REPLY
  content_of "$work/.err"; err=$REPLY
  glob_of "$2"
  [[ $out == $REPLY ]] || fail "standard output, expected:"$'\n'"$2"$'\n'"--- got:"$'\n'"$out"
  glob_of "$3"
  [[ $err == $REPLY ]] || fail "standard error, expected:"$'\n'"$3"$'\n'"--- got:"$'\n'"$err"
  [[ $status == "$1" ]] || fail "exit status $status, expected $1"
  local left
  left=$(find "$dir" -name '.imgb64-*')
  [ -z "$left" ] || fail "temporary file left: $left"
}

# holds PATH TEXT: the file holds TEXT exactly, or begins with it when TEXT starts with "^".
holds() {
  [ -f "$dir/$1" ] || { fail "$1 missing"; return; }
  content_of "$dir/$1"
  if [[ $2 == ^* ]]; then
    [[ $REPLY == "${2#^}"* ]] || fail "$1 begins with ${REPLY:0:40}"
  else
    [[ $REPLY == "$2" ]] || fail "$1 holds ${REPLY:0:40}"
  fi
}

absent() {
  [ ! -e "$dir/$1" ] || fail "$1 should not exist"
}

# same_as_linux PATH...: the Linux build, run with the same arguments on the same
# set-up, writes the same bytes to these files.
same_as_linux() {
  [ -n "$linux" ] || return
  local twin=$work/$name.linux step path
  mkdir -p "$twin"
  for step in "${steps[@]}"; do
    eval "apply_step \"\$twin\" $step"
  done
  (cd "$twin" && "$linux" "${args[@]}" > /dev/null 2>&1 < /dev/null)
  for path in "$@"; do
    cmp -s "$dir/$path" "$twin/$path" || fail "$path differs from the Linux build's"
  done
}

content_of "$fixtures/help/help_imgb64.txt"
help=$REPLY
# Wine hands the program its full Windows path as the invocation name.
help=${help//imgb64 -dir/$(winepath -w "$exe") -dir}
count0=$'\n0 imágenes procesadas correctamente\n'
count1=$'\n1 imágenes procesadas correctamente\n'

case_ HelpRequest
run -h
expect 0 '' "$help"

case_ NoArguments
run
expect 1 '' "$help"

case_ FaultyArgument
run -width abc
expect 2 '' $'invalid value "abc" for flag -width: parse error\n'"$help"

# Codes that mean "does not exist": file not found, path not found (a missing
# folder, a file on the way, a drive that is not there). The third, network path
# not found, is left to the unit tests: wine answers every network path with
# "bad device type" instead.
case_ MissingFolder
given t notas.txt hola
run -dir nada
expect 1 $'Error: El directorio \'nada\' no existe\n' ''
run -dir 'nada\sub'
expect 1 $'Error: El directorio \'nada\\sub\' no existe\n' ''
run -dir 'notas.txt\sub'
expect 1 $'Error: El directorio \'notas.txt\\sub\' no existe\n' ''
run -dir 'Q:\fotos'
expect 1 $'Error: El directorio \'Q:\\fotos\' no existe\n' ''

case_ FileAsFolder
given t notas.txt hola
run -dir notas.txt
expect 1 $'Error al leer el directorio: readdir notas.txt: <OS>\n' ''

case_ ListingOrderAndBackslashes
given d 'fotos/viaje'
given f 'fotos/viaje/a.jpg' cli/foto.jpg
given f 'fotos/viaje/B.jpg' cli/foto.jpg
given f 'fotos/viaje/foto10.png' cli/logo.png
given f 'fotos/viaje/foto2.png' cli/logo.png
given d 'fotos/viaje/x.jpg'
given t 'fotos/viaje/notas.txt' hola
run -dir '.\fotos\\viaje\'
expect 0 $'Procesando: B.jpg\n  ✓ Generado: B.base64\nProcesando: a.jpg\n  ✓ Generado: a.base64\n'$'Procesando: foto10.png\n  ✓ Generado: foto10.base64\nProcesando: foto2.png\n  ✓ Generado: foto2.base64\n\n4 imágenes procesadas correctamente\n' ''
holds fotos/viaje/a.base64 '^/9j/2w'
holds fotos/viaje/foto2.base64 '^iVBORw0KGgo'

case_ SameBytesAsTheLinuxBuild
given d imagenes
given f imagenes/foto.jpg cli/foto.jpg
given f imagenes/ancha.jpg cli/ancha.jpg
given f imagenes/logo.png cli/logo.png
run -dir imagenes -width 300 -ts
expect 0 $'Procesando: ancha.jpg\n  ✓ Generado: ancha.b64.ts\nProcesando: foto.jpg\n  ✓ Generado: foto.b64.ts\nProcesando: logo.png\n  ✓ Generado: logo.b64.ts\n\n3 imágenes procesadas correctamente\n' ''
same_as_linux imagenes/ancha.b64.ts imagenes/foto.b64.ts imagenes/logo.b64.ts

case_ DriveLetterPath
given d imagenes
given f imagenes/foto.jpg cli/foto.jpg
run -dir "$(winepath -w "$dir")\\imagenes" -tsgroup
expect 0 $'Procesando: foto.jpg\n  ✓ Añadido: foto\n\n✓ Archivo generado: imagenes.b64.ts\n1 imágenes procesadas correctamente\n' ''
holds imagenes/imagenes.b64.ts $'^// Imágenes generadas automáticamente\n\nexport const foto = "data:image/jpeg;base64,/9j/2w'

# "Z:imagenes" is the folder imagenes in the current folder of drive Z, and a
# bare "Z:" that current folder itself.
case_ DriveRelativePaths
given d imagenes
given f imagenes/foto.jpg cli/foto.jpg
given f logo.png cli/logo.png
run -dir 'Z:imagenes'
expect 0 $'Procesando: foto.jpg\n  ✓ Generado: foto.base64\n'"$count1" ''
holds imagenes/foto.base64 '^/9j/2w'
run -dir 'Z:'
expect 0 $'Procesando: logo.png\n  ✓ Generado: logo.base64\n'"$count1" ''
holds logo.base64 '^iVBORw0KGgo'

case_ ForwardSlashesAndCaseInsensitiveNames
given d imagenes
given f imagenes/foto.jpg cli/foto.jpg
run -dir 'IMAGENES/' -tsgrouparray
expect 0 $'Procesando: foto.jpg\n  ✓ Añadido: foto\n\n✓ Archivo generado: IMAGENES.b64.ts\n1 imágenes procesadas correctamente\n' ''
holds imagenes/IMAGENES.b64.ts $'^// Imágenes generadas automáticamente\n\nexport const images: Record<string, string> = {\n  foto: "data:image/jpeg;base64,/9j/2w'

case_ NonAsciiNames
given d 'imágenes'
given f 'imágenes/ñandú.png' cli/logo.png
given f 'imágenes/Ünïcödé ✓.jpeg' cli/foto.jpg
run -dir 'imágenes' -tsgroup
expect 0 $'Procesando: Ünïcödé ✓.jpeg\n  ✓ Añadido: _n_c_d___\nProcesando: ñandú.png\n  ✓ Añadido: _and_\n\n✓ Archivo generado: imágenes.b64.ts\n2 imágenes procesadas correctamente\n' ''
holds 'imágenes/imágenes.b64.ts' $'^// Imágenes generadas automáticamente\n\nexport const _n_c_d___ = "data:image/jpeg;base64,/9j/2w'
run -dir 'imágenes'
expect 0 $'Procesando: Ünïcödé ✓.jpeg\n  ✓ Generado: Ünïcödé ✓.base64\nProcesando: ñandú.png\n  ✓ Generado: ñandú.base64\n\n2 imágenes procesadas correctamente\n' ''
holds 'imágenes/ñandú.base64' '^iVBORw0KGgo'

case_ ReadOnlyOutputKeepsItsContent
given d imagenes
given f imagenes/foto.jpg cli/foto.jpg
given t imagenes/foto.base64 viejo
given r imagenes/foto.base64
given f imagenes/logo.png cli/logo.png
run -dir imagenes
expect 0 $'Procesando: foto.jpg\n  Error: error al guardar archivo: open imagenes\\foto.base64: <OS>\nProcesando: logo.png\n  ✓ Generado: logo.base64\n'"$count1" ''
holds imagenes/foto.base64 viejo
holds imagenes/logo.base64 '^iVBORw0KGgo'

case_ FolderAtOutputPath
given d imagenes/foto.base64
given f imagenes/foto.jpg cli/foto.jpg
run -dir imagenes
expect 0 $'Procesando: foto.jpg\n  Error: error al guardar archivo: open imagenes\\foto.base64: is a directory\n'"$count0" ''

case_ CollectedModuleThatCannotBeWritten
given d imagenes/imagenes.b64.ts
given f imagenes/foto.jpg cli/foto.jpg
run -dir imagenes -tsgroup
expect 1 $'Procesando: foto.jpg\n  ✓ Añadido: foto\nError al guardar archivo: open imagenes\\imagenes.b64.ts: is a directory\n' ''

case_ LinkToFolderIsSelectedAndFails
given d imagenes/viejas
given l imagenes/x.jpg viejas
run -dir imagenes
expect 0 $'Procesando: x.jpg\n  Error: error al abrir archivo: open imagenes\\x.jpg: <OS>\n'"$count0" ''

case_ LinkAtOutputPathIsReplacedNotFollowed
given d imagenes
given t lejos.txt intacto
given l imagenes/foto.base64 ../lejos.txt
given f imagenes/foto.jpg cli/foto.jpg
run -dir imagenes
expect 0 $'Procesando: foto.jpg\n  ✓ Generado: foto.base64\n'"$count1" ''
holds lejos.txt intacto
holds imagenes/foto.base64 '^/9j/2w'

# Names that Windows takes for devices (the run would hang on aux, com1 and con,
# and fail on the others) are files in the folder, outputs included, and so is
# a folder named like one.
case_ NamesOfDevices
given d imagenes
given f imagenes/aux.png cli/logo.png
given f imagenes/com1.jpg cli/foto.jpg
given f imagenes/con.png cli/logo.png
given f imagenes/lpt1.png cli/logo.png
given f imagenes/nul.png cli/logo.png
given f imagenes/prn.png cli/logo.png
run -dir imagenes
expect 0 $'Procesando: aux.png\n  ✓ Generado: aux.base64\nProcesando: com1.jpg\n  ✓ Generado: com1.base64\nProcesando: con.png\n  ✓ Generado: con.base64\nProcesando: lpt1.png\n  ✓ Generado: lpt1.base64\nProcesando: nul.png\n  ✓ Generado: nul.base64\nProcesando: prn.png\n  ✓ Generado: prn.base64\n\n6 imágenes procesadas correctamente\n' ''
holds imagenes/aux.base64 '^iVBORw0KGgo'
holds imagenes/com1.base64 '^/9j/2w'
same_as_linux imagenes/aux.base64 imagenes/com1.base64 imagenes/con.base64 imagenes/lpt1.base64 \
  imagenes/nul.base64 imagenes/prn.base64
given d con
given f con/nul.png cli/logo.png
run -dir con -tsgroup
expect 0 $'Procesando: nul.png\n  ✓ Añadido: nul\n\n✓ Archivo generado: con.b64.ts\n1 imágenes procesadas correctamente\n' ''
holds con/con.b64.ts $'^// Imágenes generadas automáticamente\n\nexport const nul = "data:image/jpeg;base64,iVBORw0KGgo'

# A folder whose path, as given and in full, is longer than 260 characters.
case_ LongFolderPath
element=$(printf 'carpeta%.0s' {1..14})
given d "largo/$element/$element/$element"
given f "largo/$element/$element/$element/foto.jpg" cli/foto.jpg
run -dir "largo/$element/$element/$element"
expect 0 $'Procesando: foto.jpg\n  ✓ Generado: foto.base64\n'"$count1" ''
holds "largo/$element/$element/$element/foto.base64" '^/9j/2w'
same_as_linux "largo/$element/$element/$element/foto.base64"
run -dir "largo\\$element\\$element\\$element" -tsgroup
expect 0 $'Procesando: foto.jpg\n  ✓ Añadido: foto\n\n✓ Archivo generado: '"$element"$'.b64.ts\n1 imágenes procesadas correctamente\n' ''
holds "largo/$element/$element/$element/$element.b64.ts" $'^// Imágenes generadas automáticamente\n\nexport const foto = "data:image/jpeg;base64,/9j/2w'

case_ NotAnImage
given d imagenes
given t imagenes/foto.jpg 'esto no es una imagen'
run -dir imagenes
expect 0 $'Procesando: foto.jpg\n  Error: error al decodificar imagen: image: unknown format\n'"$count0" ''
absent imagenes/foto.base64

tally
echo "windows-e2e: $passed passed, $failed failed"
((failed == 0))
