#!/usr/bin/env bash
# Runs the command-line cases of cases.txt against one build of the tool: each
# case in a fresh scratch folder, its standard output, standard error, exit
# status and files compared byte for byte with the table. Every failure is
# printed with a diff, and a summary closes the run.
#
# Usage: run.sh [OPTIONS] [--] COMMAND...
#   COMMAND...          how to start the tool, for example build/release/imgb64,
#                       wine build/windows/imgb64.exe,
#                       qemu-aarch64-static build/arm64/imgb64 or imgb64 (from PATH).
#                       A word holding a "/" that names an existing file
#                       relative to the current folder is made absolute, since
#                       each case runs in its own folder.
#   --platform P        posix (the default), windows or wasm: which of the
#                       table's platform differences apply (<SEP>, <OS:...>,
#                       "only", "not", KEY.PLATFORM lines). wasm is the POSIX
#                       build run by Node.js (node build/wasm/imgb64.js): the
#                       posix differences hold for it, but for the cases
#                       marked "not wasm".
#   --path-command CMD  turns a path of this machine into the tool's spelling
#                       of it, e.g. 'winepath -w' under wine; used for the
#                       invocation name and for <CWD>. The default leaves paths
#                       as they are.
#   --name NAME         the invocation name the tool is given, which its help
#                       screen shows; by default the last word of COMMAND after
#                       --path-command.
#   --reference EXE     another build of the tool (the Linux one, beside a
#                       Windows build): where a case lists files under
#                       same-as-reference, EXE is run on the same set-up with the
#                       same arguments and must write the same bytes to them.
#   --cases FILE        the table; cases.txt beside this script by default.
#   --match GLOB        runs only the cases whose names match GLOB.
# Exits 0 when every case passed, 1 when one failed, 2 on a usage or table error.
# The table's syntax is described at the top of cases.txt.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
fixtures=$(cd "$here/../fixtures" && pwd)

# The tool runs in the locale the runner was given (wine needs a UTF-8 one to
# pass non-ASCII arguments and names); the runner itself works on bytes.
if [[ -v LC_ALL ]]; then tool_locale=(LC_ALL="$LC_ALL"); else tool_locale=(-u LC_ALL); fi
export LC_ALL=C

usage() {
  sed -n '/^# Usage:/,/^# Exits/s/^# \{0,1\}//p' "$0" >&2
  exit 2
}

platform=posix
path_command=()
name=
name_given=0
reference=
cases=$here/cases.txt
match='*'
while (($#)); do
  case $1 in
    --platform) platform=${2-}; shift 2 || usage ;;
    --path-command) read -ra path_command <<< "${2-}"; shift 2 || usage ;;
    --name) name=${2-}; name_given=1; shift 2 || usage ;;
    --reference) reference=${2-}; shift 2 || usage ;;
    --cases) cases=${2-}; shift 2 || usage ;;
    --match) match=${2-}; shift 2 || usage ;;
    --) shift; break ;;
    -*) usage ;;
    *) break ;;
  esac
done
(($#)) || usage
[[ $platform == posix || $platform == windows || $platform == wasm ]] || usage
variant=$platform
[[ $platform != wasm ]] || platform=posix

absolute() {
  if [[ $1 == */* && $1 != /* && -e $1 ]]; then realpath -s -- "$1"; else printf '%s' "$1"; fi
}
command=()
for word in "$@"; do command+=("$(absolute "$word")"); done
[ -z "$reference" ] || reference=$(absolute "$reference")

# A path as the tool spells it.
tool_path() {
  if ((${#path_command[@]})); then "${path_command[@]}" "$1"; else printf '%s' "$1"; fi
}
((name_given)) || name=$(tool_path "${command[-1]}")

work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT

# The whole of a file in REPLY, trailing line feeds included.
content_of() {
  local text
  text=$(cat -- "$1"; printf x)
  REPLY=${text%x}
}

content_of "$fixtures/help/help_imgb64.txt"
help=${REPLY//"  imgb64 -dir "/"  $name -dir "}

# Two bytes the table may not hold stand in for what is only known later: HOLE
# for any non-empty text, CWD for the case's folder.
HOLE=$'\x01'
CWD=$'\x02'

line_no=0
table_error() {
  echo "$cases:$line_no: $*" >&2
  exit 2
}

# expand PLACEHOLDER: its value in REPLY.
expand() {
  local p=$1
  case $p in
    HELP) REPLY=$help ;;
    SEP) if [[ $platform == windows ]]; then REPLY='\'; else REPLY=/; fi ;;
    CWD) REPLY=$CWD ;;
    OS) REPLY=$HOLE; os_word=1 ;;
    OS:?*) os_word=1; if [[ $platform == windows ]]; then REPLY=$HOLE; else REPLY=${p#OS:}; fi ;;
    *'*'*)
      local text=${p%'*'*} count=${p##*'*'} i
      [[ -n $text && $count =~ ^[1-9][0-9]*$ ]] || table_error "bad repetition <$p>"
      REPLY=
      for ((i = 0; i < count; i++)); do REPLY+=$text; done
      ;;
    *) table_error "unknown placeholder <$p>" ;;
  esac
}

# tokenize TEXT: the words of a line in `words`, with `quoted` telling which
# were quoted strings and `os_words` which hold an <OS> placeholder. A bare
# word is taken as it is, up to a blank; a quoted string knows \n \t \r \\ \"
# \< and \xHH; both expand <PLACEHOLDERS>.
tokenize() {
  local s=$1 word re_bare='^([^[:blank:]"<]*)(.*)$' re_quoted='^([^"\\<]*)(.*)$' hex
  words=()
  quoted=()
  os_words=()
  while :; do
    s=${s#"${s%%[![:blank:]]*}"}
    [[ -z $s || $s == '#'* ]] && return
    word=
    os_word=0
    if [[ $s == '"'* ]]; then
      s=${s:1}
      while :; do
        [[ $s =~ $re_quoted ]]
        word+=${BASH_REMATCH[1]}
        s=${BASH_REMATCH[2]}
        case $s in
          '"'*) s=${s:1}; break ;;
          '\n'*) word+=$'\n'; s=${s:2} ;;
          '\t'*) word+=$'\t'; s=${s:2} ;;
          '\r'*) word+=$'\r'; s=${s:2} ;;
          '\\'* | '\"'* | '\<'*) word+=${s:1:1}; s=${s:2} ;;
          '\x'[0-9a-fA-F][0-9a-fA-F]*)
            hex=${s:2:2}
            [[ $hex != 0[0-2] ]] || table_error "\\x$hex cannot be written"
            # shellcheck disable=SC2059 # the byte is made by printf's format
            printf -v hex "\\x$hex"
            word+=$hex
            s=${s:4}
            ;;
          '<'*'>'*) s=${s:1}; expand "${s%%>*}"; word+=$REPLY; s=${s#*>} ;;
          '') table_error "unterminated string" ;;
          *) table_error "bad escape or placeholder at: ${s:0:10}" ;;
        esac
      done
      [[ -z $s || $s == [[:blank:]]* ]] || table_error "a quoted string must end its word"
      quoted+=(1)
    else
      while :; do
        [[ $s =~ $re_bare ]]
        word+=${BASH_REMATCH[1]}
        s=${BASH_REMATCH[2]}
        case $s in
          '<'*'>'*) s=${s:1}; expand "${s%%>*}"; word+=$REPLY; s=${s#*>} ;;
          '"'* | '<'*) table_error "a \" or < inside a bare word at: ${s:0:10}" ;;
          *) break ;;
        esac
      done
      quoted+=(0)
    fi
    words+=("$word")
    os_words+=("$os_word")
  done
}

# joined FIRST: the words from FIRST on, which must all be quoted strings, as
# one text in REPLY.
joined() {
  local i
  REPLY=
  for ((i = $1; i < ${#words[@]}; i++)); do
    ((quoted[i])) || table_error "a text is written as quoted strings: ${words[i]}"
    REPLY+=${words[i]}
  done
}

# A glob that matches TEXT literally, each HOLE any non-empty text.
glob_of() {
  local text=$1 glob='' piece
  while :; do
    piece=${text%%"$HOLE"*}
    # [[ == ]] matches as if extglob were on: "(" is escaped as well.
    piece=${piece//\\/\\\\}; piece=${piece//\*/\\*}; piece=${piece//\?/\\?}
    piece=${piece//\[/\\[}; piece=${piece//\(/\\(}
    glob+=$piece
    [[ $text == *"$HOLE"* ]] || break
    glob+='?*'
    text=${text#*"$HOLE"}
  done
  REPLY=$glob
}

passed=0
failed=0
skipped=0
compared=0
failures=()

# The case being read.
reset_case() {
  case_name=
  case_line=0
  only=
  not=
  steps=()   # three words a step: op, path and argument
  args=()
  have_run=0
  # The lines without a platform, and those for this platform that replace them.
  status_all='' status_here=''
  out_all='' out_here='' out_here_set=0
  err_all='' err_here='' err_here_set=0
  check_kinds=() check_paths=() check_texts=()
  same_paths=()
}

failure_lines=()
fail() {
  failure_lines+=("$@")
}

# show_diff WHAT EXPECTED ACTUAL: a diff of two texts, a HOLE shown as <OS>.
show_diff() {
  printf '%s' "${2//"$HOLE"/<OS>}" > "$work/.expected"
  printf '%s' "$3" > "$work/.actual"
  fail "$1 differs:"
  local line
  while IFS= read -r line; do fail "    $line"; done \
    < <(diff -a -u --label expected --label actual "$work/.expected" "$work/.actual")
}

# matches TEXT EXPECTED [prefix]: whether TEXT is EXPECTED (or begins with it),
# each HOLE standing for any non-empty text.
matches() {
  if [[ $2 == *"$HOLE"* ]]; then
    glob_of "$2"
    # shellcheck disable=SC2053 # the glob is the point
    if [[ ${3-} == prefix ]]; then [[ $1 == $REPLY* ]]; else [[ $1 == $REPLY ]]; fi
  elif [[ ${3-} == prefix ]]; then
    [[ $1 == "$2"* ]]
  else
    [[ $1 == "$2" ]]
  fi
}

# set_up FOLDER: makes the case's set-up in FOLDER.
set_up() {
  local at=$1 i op path arg
  for ((i = 0; i < ${#steps[@]}; i += 3)); do
    op=${steps[i]} path=$at/${steps[i + 1]} arg=${steps[i + 2]}
    case $op in
      d) mkdir -p -- "$path" ;;
      f) cp -- "$fixtures/$arg" "$path" ;;
      t) printf '%s' "$arg" > "$path" ;;
      l) ln -s -- "$arg" "$path" ;;
      r) chmod a-w -- "$path" ;;
    esac || { fail "set-up step $op ${steps[i + 1]} failed"; return 1; }
  done
}

# run_in FOLDER CWD COMMAND...: the case's arguments run by COMMAND in FOLDER,
# <CWD> replaced by CWD. A run that hangs is ended after a minute, with status
# 124.
run_in() {
  local at=$1 cwd=$2 a run_args=()
  shift 2
  for a in "${args[@]}"; do run_args+=("${a//"$CWD"/"$cwd"}"); done
  (cd -- "$at" && exec env "${tool_locale[@]}" timeout 60 "$@" "${run_args[@]}") \
    > "$work/.out" 2> "$work/.err" < /dev/null
}

# finish_case: runs the case just read; in the checking pass, only checks it.
finish_case() {
  [ -n "$case_name" ] || return 0
  line_no=$case_line
  ((have_run)) || table_error "case $case_name has no run line"
  [ -n "$status_all$status_here" ] || table_error "case $case_name has no status line"
  if ((checking)); then
    [[ $seen != *" $case_name "* ]] || table_error "a second case $case_name"
    seen+="$case_name "
    return 0
  fi
  # shellcheck disable=SC2053 # --match is a glob
  if [[ $case_name != $match ]]; then
    return 0
  fi
  if [[ -n $only && $only != "$platform" && $only != "$variant" ]]; then
    echo "skip $case_name (only $only)"
    skipped=$((skipped + 1))
    return 0
  fi
  if [[ -n $not && $not == "$variant" ]]; then
    echo "skip $case_name (not $not)"
    skipped=$((skipped + 1))
    return 0
  fi
  failure_lines=()
  local dir=$work/cases/$case_name status expected_status out err i path kind text
  mkdir -p "$dir"
  if set_up "$dir"; then
    local cwd=
    [[ ${args[*]} != *"$CWD"* ]] || cwd=$(tool_path "$dir")
    run_in "$dir" "$cwd" "${command[@]}"
    status=$?
    expected_status=${status_here:-$status_all}
    content_of "$work/.out"; out=$REPLY
    content_of "$work/.err"; err=$REPLY
    local want_out=$out_all want_err=$err_all
    ((out_here_set)) && want_out=$out_here
    ((err_here_set)) && want_err=$err_here
    matches "$out" "$want_out" || show_diff "standard output" "$want_out" "$out"
    matches "$err" "$want_err" || show_diff "standard error" "$want_err" "$err"
    [[ $status == "$expected_status" ]] || fail "exit status $status, expected $expected_status"
    for ((i = 0; i < ${#check_kinds[@]}; i++)); do
      kind=${check_kinds[i]} path=${check_paths[i]} text=${check_texts[i]}
      if [[ $kind == absent ]]; then
        [[ ! -e $dir/$path && ! -L $dir/$path ]] || fail "$path exists, and should not"
        continue
      fi
      [ -f "$dir/$path" ] || { fail "$path is missing"; continue; }
      content_of "$dir/$path"
      if [[ $kind == holds ]]; then
        matches "$REPLY" "$text" || show_diff "$path" "$text" "$REPLY"
      else
        matches "$REPLY" "$text" prefix ||
          fail "$path does not begin with: ${text//"$HOLE"/<OS>}" "  it begins with: ${REPLY:0:$((${#text} + 20))}"
      fi
    done
    local left
    left=$(find "$dir" -name '.imgb64-*')
    [ -z "$left" ] || fail "temporary files left: $left"
    if [[ -n $reference && ${#same_paths[@]} -gt 0 ]]; then
      local twin=$work/reference/$case_name
      mkdir -p "$twin"
      set_up "$twin" && run_in "$twin" "$twin" "$reference"
      for path in "${same_paths[@]}"; do
        compared=$((compared + 1))
        cmp -s -- "$dir/$path" "$twin/$path" || fail "$path differs from the reference build's"
      done
    fi
  fi
  if ((${#failure_lines[@]})); then
    failed=$((failed + 1))
    failures+=("$case_name")
    echo "FAIL $case_name ($cases:$case_line)"
    printf '  %s\n' "${failure_lines[@]}"
  else
    passed=$((passed + 1))
    echo "ok   $case_name"
  fi
}

[ -r "$cases" ] || { echo "cannot read $cases" >&2; exit 2; }
started=$(date +%s%N)

read_line() {
  IFS= read -r line || return 1
  line_no=$((line_no + 1))
}

# handle_line TEXT: one line of the table, with the lines that continue it.
handle_line() {
  local text=$1 key key_platform k
  tokenize "$text"
  ((${#words[@]})) || return 0
  key=${words[0]}
  ((quoted[0] == 0)) || table_error "a line starts with its key"
  key_platform=
  if [[ $key == *.* ]]; then
    key_platform=${key#*.}
    key=${key%%.*}
    [[ $key_platform == posix || $key_platform == windows ]] || table_error "unknown platform $key_platform"
  fi
  case $key in
    case | only | not | given | run | status | stdout | stderr | holds | begins | absent | same-as-reference) ;;
    *) table_error "unknown key $key" ;;
  esac
  [[ $key == case || -n $case_name ]] || table_error "$key before the first case"
  # <CWD> is for arguments only, <OS> for expected texts only.
  local first_text=${#words[@]}
  case $key in
    stdout | stderr) first_text=1 ;;
    holds | begins) first_text=2 ;;
  esac
  for ((k = 1; k < ${#words[@]}; k++)); do
    [[ $key == run || ${words[k]} != *"$CWD"* ]] || table_error "<CWD> outside the arguments"
    ((k >= first_text || os_words[k] == 0)) || table_error "<OS> outside an expected text"
  done
  if [[ -n $key_platform && $key_platform != "$platform" ]]; then
    return 0
  fi
  case $key in
    case)
      [ -z "$key_platform" ] || table_error "case has no platform form"
      ((${#words[@]} == 2)) && [[ ${words[1]} =~ ^[A-Za-z0-9_.-]+$ ]] || table_error "case NAME"
      k=$line_no
      finish_case
      reset_case
      case_name=${words[1]}
      case_line=$k
      ;;
    only)
      ((${#words[@]} == 2)) && [[ ${words[1]} == posix || ${words[1]} == windows || ${words[1]} == wasm ]] ||
        table_error "only posix|windows|wasm"
      only=${words[1]}
      ;;
    not)
      ((${#words[@]} == 2)) && [[ ${words[1]} == wasm ]] || table_error "not wasm"
      not=${words[1]}
      ;;
    given)
      local op=${words[1]-} count=${#words[@]}
      case $op in
        d | r) ((count == 3)) || table_error "given $op PATH"; steps+=("$op" "${words[2]}" "") ;;
        f | l) ((count == 4)) || table_error "given $op PATH ARGUMENT"; steps+=("$op" "${words[2]}" "${words[3]}") ;;
        t) ((count >= 4)) || table_error "given t PATH TEXT"; joined 3; steps+=(t "${words[2]}" "$REPLY") ;;
        *) table_error "unknown set-up step $op" ;;
      esac
      ;;
    run)
      ((have_run == 0)) || table_error "one run line per case"
      have_run=1
      args=("${words[@]:1}")
      ;;
    status)
      ((${#words[@]} == 2)) && [[ ${words[1]} =~ ^[0-9]+$ ]] || table_error "status N"
      if [ -n "$key_platform" ]; then status_here=${words[1]}; else status_all=${words[1]}; fi
      ;;
    stdout | stderr)
      ((${#words[@]} >= 2)) || table_error "$key TEXT"
      joined 1
      if [ -n "$key_platform" ]; then
        if [[ $key == stdout ]]; then out_here=$REPLY out_here_set=1; else err_here=$REPLY err_here_set=1; fi
      elif [[ $key == stdout ]]; then
        out_all=$REPLY
      else
        err_all=$REPLY
      fi
      ;;
    holds | begins)
      ((${#words[@]} >= 3)) || table_error "$key PATH TEXT"
      joined 2
      check_kinds+=("$key") check_paths+=("${words[1]}") check_texts+=("$REPLY")
      ;;
    absent)
      ((${#words[@]} == 2)) || table_error "absent PATH"
      check_kinds+=(absent) check_paths+=("${words[1]}") check_texts+=("")
      ;;
    same-as-reference)
      ((${#words[@]} >= 2)) || table_error "same-as-reference PATH..."
      same_paths+=("${words[@]:1}")
      ;;
  esac
}

# read_table: reads the table, handling each case once it has been read.
read_table() {
  local line trimmed pending='' pending_no=0 saved_no
  line_no=0
  reset_case
  while read_line; do
    if [[ $line == [[:blank:]]* && -n $pending ]]; then
      trimmed=${line#"${line%%[![:blank:]]*}"}
      [[ $trimmed == '#'* || -z $trimmed ]] || pending+=" $trimmed"
      continue
    fi
    if [ -n "$pending" ]; then
      saved_no=$line_no
      line_no=$pending_no
      handle_line "$pending"
      line_no=$saved_no
    fi
    pending=
    trimmed=${line#"${line%%[![:blank:]]*}"}
    if [[ -z $trimmed || $trimmed == '#'* ]]; then continue; fi
    [[ $line != [[:blank:]]* ]] || table_error "a continuation line without a line to continue"
    pending=$line
    pending_no=$line_no
  done < "$cases"
  [ -z "$pending" ] || { line_no=$pending_no; handle_line "$pending"; }
  finish_case
}

# The whole table is checked before any case runs.
checking=1
seen=' '
read_table
checking=0
read_table

elapsed=$((($(date +%s%N) - started) / 1000000))
summary="cli cases ($variant): $passed passed, $failed failed, $skipped skipped"
[ -z "$reference" ] || summary+=", $compared files compared with the reference"
printf '%s in %d.%03d s\n' "$summary" $((elapsed / 1000)) $((elapsed % 1000))
if ((failed)); then
  printf 'failed: %s\n' "${failures[*]}"
  exit 1
fi
((passed)) || { echo "no case ran" >&2; exit 1; }
