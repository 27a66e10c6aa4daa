#!/usr/bin/env bash
# Tests that the release artefacts do not depend on where they were built (as
# root, after scripts/package.sh): a clone of HEAD, in a folder whose path is
# of another length, runs scripts/package.sh with every build of its own, and
# each file of its dist/ must be the same bytes as that file of dist/ here.
# Only the unpacked Debian source trees are copied into it, so that the
# sources are not fetched again; the third-party libraries are built again
# there. A difference names the files and keeps the clone for a look.
# It costs a second run of package.sh: about 2 minutes on 15 cores, 3.5 on 2.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

[ -f dist/SHA256SUMS ] || fail "dist/ holds no release artefacts: run scripts/package.sh first"
# The clone builds HEAD: a tracked file changed here would differ from it.
[ -z "$(git status --porcelain --untracked-files=no)" ] ||
  fail "tracked files differ from HEAD, which the second build would make instead:"$'\n'"$(git status --short --untracked-files=no)"

other=$(mktemp -d /tmp/imgb64-second-build.XXXXXXXX)
clone=$other/clone
git clone -q "$root" "$clone"
if [ -d build/debian-sources ]; then
  mkdir -p "$clone/build"
  cp -a build/debian-sources "$clone/build/"
fi
echo "scripts/package.sh in $clone (log: $other/package.log)"
bash "$clone/scripts/package.sh" > "$other/package.log" 2>&1 ||
  fail "scripts/package.sh failed in $clone:"$'\n'"$(tail -n 20 "$other/package.log")"

here=$(cd dist && find . -type f -printf '%f\n' | LC_ALL=C sort)
there=$(cd "$clone/dist" && find . -type f -printf '%f\n' | LC_ALL=C sort)
[[ $here == "$there" ]] || fail "dist/ holds"$'\n'"$here"$'\n'"but $clone/dist holds"$'\n'"$there"
differing=()
while read -r file; do
  cmp -s "dist/$file" "$clone/dist/$file" || differing+=("$file")
done <<< "$here"
((${#differing[@]} == 0)) ||
  fail "built in $clone, these differ from dist/ (the clone is kept): ${differing[*]}"
rm -rf "$other"
echo "ok   the $(wc -l <<< "$here") files of dist/ are the same bytes when built in another folder"
