#!/usr/bin/env bash
# Makes the writing of output files fail and checks that no output is ever
# lost. A folder of four images is converted on every road (plain, -ts,
# -tsgroup, -tsgrouparray):
#
# 1. Every call position, one fault per run: the preloaded FAULT_SHIM fails the
#    Nth open, write, flush, close or rename of an output (or writes half of
#    the Nth write and fails the next one) with ENOSPC, EIO and EACCES, over
#    outputs that hold an old text and over outputs not made yet. The workers
#    open, write and flush the temporary files in whatever order they finish,
#    so the output that meets those faults is the one its error line names;
#    closes and renames follow the listing order. After each run every
#    output holds its previous state (old text, or absent) or the whole text of
#    a fault-free run, no temporary file is left, the error line names the
#    operation and the output path, the other images are still converted, and
#    the exit status is 0 (1 when a collected module cannot be saved).
# 2. Random faults with libfiu (fiu-run -x) on open, write, short writes, close
#    and rename anywhere in the process, console and input files included: the
#    same guarantees on the files.
#
# Runs are independent and go in parallel. Prints the matrix of injected
# faults, outputs checked and outputs lost.
# Usage: write_faults.sh IMGB64_BINARY FAULT_SHIM
set -euo pipefail
binary=$(realpath "$1")
shim=$(realpath "$2")
fixtures=$(cd "$(dirname "$0")/../fixtures/cli" && pwd)
fiu_libs=$(dirname "$(command -v fiu-run)")/../lib/fiu

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
shopt -s nullglob dotglob

# A sanitized build must accept libraries preloaded ahead of its runtime; for
# libfiu, whose preloaded functions the runtime would otherwise not see, the
# runtime goes first, and libfiu's own allocations are not this tool's leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
printf 'leak:fiu_run_preload.so\nleak:fiu_posix_preload.so\nleak:libfiu.so\n' >"$work/lsan.supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$work/lsan.supp"
sanitizer_runtime=$(ldd "$binary" | awk '/libasan/ { print $3 }')

images=(a.jpg b.jpg c.png d.jpg)
sources=(foto.jpg ancha.jpg logo.png foto.jpg)
modes=(plain ts group record)
operations=(open write partial flush close rename)
errno_names=(ENOSPC EIO EACCES)
declare -A errno_value=([ENOSPC]=28 [EIO]=5 [EACCES]=13)
declare -A errno_text=([ENOSPC]="no space left on device" [EIO]="input/output error"
                       [EACCES]="permission denied")

# The output names of a road, in the order the run writes them.
outputs_of() {
  case $1 in
    plain) echo a.base64 b.base64 c.base64 d.base64 ;;
    ts) echo a.b64.ts b.b64.ts c.b64.ts d.b64.ts ;;
    *) echo imagenes.b64.ts ;;
  esac
}

flags_of() {
  case $1 in
    ts) echo -ts ;;
    group) echo -tsgroup ;;
    record) echo -tsgrouparray ;;
  esac
}

is_collected() { [ "$1" = group ] || [ "$1" = record ]; }

# Records a failed check of the run in folder $1.
fail() {
  local dir=$1
  shift
  echo "FAIL: $*" >>"$dir/failures"
}

# A fresh folder of the four images; with "old", every output holds an old text.
make_folder() {
  local dir=$1 previous=$2 mode=$3
  mkdir -p "$dir/imagenes"
  for i in "${!images[@]}"; do ln "$work/images/${images[i]}" "$dir/imagenes/${images[i]}"; done
  if [ "$previous" = old ]; then
    for out in $(outputs_of "$mode"); do printf 'viejo %s' "$out" >"$dir/imagenes/$out"; done
  fi
}

# Runs the tool in folder $1 on its "imagenes" with the road's flags, the
# remaining arguments being a command prefix; stdout goes to $1/out. Prints the
# exit status.
run_tool() {
  local dir=$1 mode=$2
  shift 2
  local status=0
  # shellcheck disable=SC2046
  (cd "$dir" && "$@" "$binary" -dir imagenes $(flags_of "$mode") >out 2>err) || status=$?
  echo "$status"
}

count_of() { awk -v op="$1" '$1 == op { print $2 }' "$2"; }

# Whether the output holds its previous state (old text, or absent), the text
# of the fault-free run, or neither: prints "previous", "new" or "lost".
state_of() {
  local file=$1 reference=$2 previous=$3
  if [ ! -e "$file" ]; then
    if [ "$previous" = none ]; then echo previous; else echo lost; fi
  elif cmp -s "$file" "$reference"; then
    echo new
  elif [ "$previous" = old ] && [ "$(<"$file")" = "viejo ${file##*/}" ]; then
    echo previous
  else
    echo lost
  fi
}

no_temporary_left() {
  local dir=$1 where=$2
  local left=("$dir"/*.tmp "$dir"/imagenes/*.tmp)
  ((${#left[@]} == 0)) || fail "$dir" "$where: temporary file left: ${left[*]}"
}

# The stdout expected when output number $2 (from 1) fails with the line $3:
# the fault-free stdout with that output's result line replaced and one image
# fewer in the count; for a collected module, the save error ends the run.
expected_stdout() {
  local mode=$1 position=$2 line=$3 reference=$4
  if is_collected "$mode"; then
    grep -v -e '^✓ Archivo generado: ' -e ' imágenes procesadas correctamente$' "$reference" |
      sed '$d'
    echo "$line"
  else
    awk -v k="$position" -v line="$line" -v n="${#images[@]}" '
      /^  ✓ Generado: / && ++seen == k { print line; next }
      $0 == n " imágenes procesadas correctamente" { print n - 1 " imágenes procesadas correctamente"; next }
      { print }' "$reference"
  fi
}

# The position (from 1) among the outputs $2... of the only one whose save
# failed in the stdout $1.
failed_position() {
  local out=$1 failed i
  shift
  failed=$(grep -o 'rror al guardar archivo: [a-z]* imagenes/[^:]*' "$out" | sed 's|.*imagenes/||')
  [ "$(printf '%s\n' "$failed" | wc -l)" = 1 ] || return 1
  for i in $(seq 1 $#); do
    [ "${!i}" = "$failed" ] && { echo "$i"; return 0; }
  done
  return 1
}

# One run with the fault at call `position` of `op`; checks the files, the
# stdout and the status, and writes "checked lost" to $dir/result.
check_position() {
  local mode=$1 op=$2 name=$3 previous=$4 position=$5 dir=$6
  local reference="$work/reference-$mode" where="$mode $op $name $previous #$position"
  local outs status cause=$op line expected_status=0 checked=0 lost=0
  read -r -a outs <<<"$(outputs_of "$mode")"
  [ "$op" = partial ] || [ "$op" = flush ] && cause="write"
  make_folder "$dir" "$previous" "$mode"
  status=$(run_tool "$dir" "$mode" env FAULT_DIR=imagenes/ FAULT_OP="$op" FAULT_NTH="$position" \
    FAULT_ERRNO="${errno_value[$name]}" FAULT_COUNTS="$dir/counts" LD_PRELOAD="$shim")
  [ "$(count_of injected "$dir/counts")" = 1 ] || fail "$dir" "$where: no fault injected"
  case $op in
    close | rename) ;;
    *) position=$(failed_position "$dir/out" "${outs[@]}") || {
      fail "$dir" "$where: no single output failed"
      position=1
    } ;;
  esac
  local cause_text="$cause imagenes/${outs[position - 1]}: ${errno_text[$name]}"
  if is_collected "$mode"; then
    expected_status=1
    line="Error al guardar archivo: $cause_text"
  else
    line="  Error: error al guardar archivo: $cause_text"
  fi
  [ "$status" = "$expected_status" ] || fail "$dir" "$where: exit status $status"
  expected_stdout "$mode" "$position" "$line" "$reference/out" >"$dir/expected"
  cmp -s "$dir/out" "$dir/expected" ||
    fail "$dir" "$where: unexpected output: $(diff "$dir/expected" "$dir/out" | head -5)"
  no_temporary_left "$dir" "$where"
  for i in "${!outs[@]}"; do
    local out=${outs[i]} state
    state=$(state_of "$dir/imagenes/$out" "$reference/imagenes/$out" "$previous")
    checked=$((checked + 1))
    if [ "$state" = lost ]; then
      lost=$((lost + 1))
      fail "$dir" "$where: $out is neither its previous nor its new content"
    elif ((i == position - 1)) && [ "$state" != previous ]; then
      fail "$dir" "$where: the failed $out does not keep its previous state"
    elif ((i != position - 1)) && [ "$state" != new ]; then
      fail "$dir" "$where: $out was not written"
    fi
  done
  echo "$checked $lost" >"$dir/result"
}

# A collected module that differs from the fault-free one must still be whole:
# its header, entries of the fault-free module only, and its closing bytes.
whole_module() {
  local file=$1 reference=$2
  [ "$(head -c 41 "$file")" = "$(head -c 41 "$reference")" ] &&
    [ "$(tail -c 3 "$file" | od -An -tx1)" = "$(tail -c 3 "$reference" | od -An -tx1)" ] &&
    ! grep -qvxF -f "$reference" "$file"
}

fiu_args=(-x -f "")
for point in \
  "enable_random name=posix/io/oc/open,probability=0.15,failinfo=28" \
  "enable_random name=posix/io/rw/write,probability=0.15,failinfo=5" \
  "enable_random name=posix/io/rw/write/reduce,probability=0.3" \
  "enable_random name=posix/io/oc/close,probability=0.15,failinfo=5" \
  "enable_random name=posix/io/dir/rename,probability=0.15,failinfo=13"; do
  fiu_args+=(-c "$point")
done
fiu_prefix=(fiu-run "${fiu_args[@]}")
if [ -n "$sanitizer_runtime" ]; then
  fiu_prefix+=(env
    "LD_PRELOAD=$sanitizer_runtime $fiu_libs/fiu_run_preload.so $fiu_libs/fiu_posix_preload.so")
fi

# One run under libfiu; writes "checked lost kept" to $dir/result.
check_random() {
  local mode=$1 previous=$2 dir=$3
  local reference="$work/reference-$mode" where="libfiu $mode $previous ${dir##*/}"
  local outs status checked=0 lost=0 kept=0
  read -r -a outs <<<"$(outputs_of "$mode")"
  make_folder "$dir" "$previous" "$mode"
  status=$(run_tool "$dir" "$mode" "${fiu_prefix[@]}")
  if is_collected "$mode"; then
    [ "$status" = 0 ] || [ "$status" = 1 ] || fail "$dir" "$where: exit status $status"
  else
    [ "$status" = 0 ] || fail "$dir" "$where: exit status $status"
  fi
  no_temporary_left "$dir" "$where"
  for out in "${outs[@]}"; do
    local file="$dir/imagenes/$out" state
    state=$(state_of "$file" "$reference/imagenes/$out" "$previous")
    # A module may lack the images whose input could not be opened.
    if [ "$state" = lost ] && is_collected "$mode" && [ "$status" = 0 ] &&
      whole_module "$file" "$reference/imagenes/$out"; then
      state=new
    fi
    checked=$((checked + 1))
    [ "$state" = previous ] && kept=$((kept + 1))
    if [ "$state" = lost ]; then
      lost=$((lost + 1))
      fail "$dir" "$where: $out is neither its previous nor a whole new content"
    elif [ "$status" = 1 ] && [ "$state" != previous ]; then
      fail "$dir" "$where: the module was replaced although its save failed"
    fi
  done
  echo "$checked $lost $kept" >"$dir/result"
}

# What an output holds before the run that fails at `position`: both an old
# text and nothing, for a collected module; for the outputs of single images,
# an old text at odd positions and nothing at even ones.
previous_states() {
  local outputs=$1 position=$2
  if ((outputs == 1)); then
    echo old none
  elif ((position % 2 == 1)); then
    echo old
  else
    echo none
  fi
}

# Starts a check in the background, keeping at most one per processor.
jobs_limit=$(nproc)
start() {
  while (($(jobs -rp | wc -l) >= jobs_limit)); do wait -n || true; done
  "$@" &
}

mkdir -p "$work/images"
for i in "${!images[@]}"; do cp "$fixtures/${sources[i]}" "$work/images/${images[i]}"; done

for mode in "${modes[@]}"; do
  reference="$work/reference-$mode"
  make_folder "$reference" none "$mode"
  status=$(run_tool "$reference" "$mode" env FAULT_DIR=imagenes/ FAULT_COUNTS="$reference/counts" \
    LD_PRELOAD="$shim")
  [ "$status" = 0 ] || fail "$work" "$mode: fault-free run ended with status $status"
  read -r -a outs <<<"$(outputs_of "$mode")"
  for op in open write flush close rename; do
    calls=$(count_of "$op" "$reference/counts")
    [ "$calls" = "${#outs[@]}" ] || fail "$work" "$mode: $calls calls of $op for ${#outs[@]} outputs"
  done
done
[ ! -e "$work/failures" ] || { cat "$work/failures" >&2; exit 1; }

started=0
for mode in "${modes[@]}"; do
  read -r -a outs <<<"$(outputs_of "$mode")"
  for op in "${operations[@]}"; do
    for name in "${errno_names[@]}"; do
      for position in $(seq 1 "${#outs[@]}"); do
        for previous in $(previous_states "${#outs[@]}" "$position"); do
          start check_position "$mode" "$op" "$name" "$previous" "$position" \
            "$work/runs/$mode-$op-$name-$previous-$position"
          started=$((started + 1))
        done
      done
    done
  done
  for round in 1 2 3 4 5 6 7 8; do
    previous=old
    ((round % 2 == 0)) && previous=none
    start check_random "$mode" "$previous" "$work/random/$mode-$round"
  done
done
wait

printf '%-8s %-8s %8s %8s %6s\n' road op faults checked lost
total_faults=0 total_checked=0 total_lost=0
for mode in "${modes[@]}"; do
  for op in "${operations[@]}"; do
    results=("$work/runs/$mode-$op-"*/result)
    read -r checked lost < <(cat "${results[@]}" | awk '{ c += $1; l += $2 } END { print c + 0, l + 0 }')
    printf '%-8s %-8s %8d %8d %6d\n' "$mode" "$op" "${#results[@]}" "$checked" "$lost"
    total_faults=$((total_faults + ${#results[@]}))
    total_checked=$((total_checked + checked))
    total_lost=$((total_lost + lost))
  done
done
random_results=("$work/random/"*/result)
read -r random_checked random_lost random_kept < <(cat "${random_results[@]}" |
  awk '{ c += $1; l += $2; k += $3 } END { print c + 0, l + 0, k + 0 }')

echo
echo "every call position (${errno_names[*]}; old and absent outputs):" \
  "injected faults $total_faults, outputs checked $total_checked, outputs lost $total_lost"
echo "libfiu random faults: runs ${#random_results[@]}, outputs checked $random_checked," \
  "outputs left at their previous state $random_kept, outputs lost $random_lost"

((total_faults == started)) || fail "$work" "$total_faults of $started runs finished"
((${#random_results[@]} == 8 * ${#modes[@]})) || fail "$work" "libfiu runs missing"
failures=("$work"/runs/*/failures "$work"/random/*/failures)
[ -e "$work/failures" ] && failures+=("$work/failures")
if ((${#failures[@]} > 0)); then
  cat "${failures[@]}" >&2
  exit 1
fi
