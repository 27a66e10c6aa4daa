#!/usr/bin/env bash
# bench/compare refuses to start when a command that a tool's job runs is
# missing, with status 1 and the package that brings it, and starts when it is
# there. Each case runs `bench/compare --tools TOOL --check` twice on a PATH
# that has every command of the real one but those below: once with stand-ins
# for all that the tool needs but one, once with that one too. Nothing is timed.
# Usage: compare_refuses_test.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The commands that the cases stand in for, hidden from the real PATH.
hidden=" djpeg magick convert-im6.q16 vipsthumbnail node time taskset python3 "
mkdir "$scratch/path"
IFS=: read -r -a path_dirs <<<"$PATH"
for dir in "${path_dirs[@]}"; do
  for command in "$dir"/*; do
    name=${command##*/}
    [[ -x $command && ! -d $command && $hidden != *" $name "* ]] || continue
    [ -e "$scratch/path/$name" ] || ln -s "$command" "$scratch/path/$name"
  done
done

# tool | what makes it whole: commands, and sharp's folder in WORK/node | the one
# left out | what the refusal names
cases='
floor|djpeg time taskset python3|djpeg|djpeg (for floor): Debian package libjpeg-turbo-progs
magick|convert-im6.q16 time taskset python3|convert-im6.q16|magick or convert-im6.q16 (for magick): Debian package imagemagick
magick|magick time taskset python3|magick|magick or convert-im6.q16 (for magick): Debian package imagemagick
vips|vipsthumbnail time taskset python3|vipsthumbnail|vipsthumbnail (for vips): Debian package libvips-tools
sharp|node node_modules/sharp time taskset python3|node|node (for sharp): Debian package nodejs
sharp|node node_modules/sharp time taskset python3|node_modules/sharp|sharp in WORK/node (for sharp): npm package sharp
floor|djpeg time taskset python3|time|GNU time (for every tool): Debian package time
floor|djpeg time taskset python3|taskset|taskset (for every tool): Debian package util-linux
'

# check TOOL NEEDS...: runs the check with stand-ins for NEEDS; status and output in $scratch/out.
check() {
  local tool=$1 need case_dir
  shift
  case_dir=$(mktemp -d "$scratch/case.XXXXXX")
  mkdir "$case_dir/bin" "$case_dir/work"
  for need; do
    if [[ $need == */* ]]; then
      mkdir -p "$case_dir/work/node/$need"
    else
      printf '#!/bin/sh\nexit 0\n' >"$case_dir/bin/$need"
      chmod +x "$case_dir/bin/$need"
    fi
  done
  local status=0
  PATH="$case_dir/bin:$scratch/path" "$root/bench/compare" --tools "$tool" --check \
    --work "$case_dir/work" >"$scratch/out" 2>&1 || status=$?
  echo "$status"
}

passed=0
failed=0
while IFS='|' read -r tool needs left_out named; do
  [ -n "$tool" ] || continue
  read -r -a all <<<"$needs"
  without=()
  for need in "${all[@]}"; do [ "$need" = "$left_out" ] || without+=("$need"); done
  status=$(check "$tool" "${without[@]}")
  if [ "$status" = 1 ] && grep -qF "  $named" "$scratch/out"; then
    status=$(check "$tool" "${all[@]}")
    if [ "$status" = 0 ] && grep -q 'every tool is there' "$scratch/out"; then
      passed=$((passed + 1))
      continue
    fi
    echo "FAIL: $tool with $needs: status $status" >&2
  else
    echo "FAIL: $tool without $left_out: status $status, not naming '$named'" >&2
  fi
  sed 's/^/  | /' "$scratch/out" >&2
  failed=$((failed + 1))
done <<<"$cases"
echo "$passed passed, $failed failed"
((failed == 0))
