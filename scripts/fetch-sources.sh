#!/usr/bin/env bash
# Unpacks the named Debian 12 source packages (e.g. libspng highway) into
# build/debian-sources/src, with Debian's patches applied, unless they are
# unpacked there already. They come through an apt configuration of our own, a
# deb-src line made from the machine's Debian source entry with lists and
# cache under build/debian-sources/apt, so the system's apt sources stay as
# they are. The Windows build, the static Linux builds and the third-party
# notices all read the same trees (scripts/source-tree.sh finds one).
set -euo pipefail
cd "$(dirname "$0")/.."
work=$PWD/build/debian-sources

if (($# == 0)); then
  echo "usage: $0 PACKAGE..." >&2
  exit 2
fi
missing=()
for package in "$@"; do
  [ -f "$work/src/.unpacked-$package" ] || missing+=("$package")
done
((${#missing[@]})) || exit 0

sources=/etc/apt/sources.list.d/debian.sources
if [ ! -f "$sources" ]; then
  echo "$sources is missing: it names the Debian mirror and key for the source packages" >&2
  exit 1
fi
# apt-get source unpacks the sources with dpkg-source, from dpkg-dev.
bash scripts/install-missing.sh dpkg-dev
apt=$work/apt
mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/parts" "$work/src"
for package in "${missing[@]}"; do rm -rf "$work/src/$package"[-_]*; done
uri=$(awk '/^URIs:/{print $2; exit}' "$sources")
key=$(awk '/^Signed-By:/{print $2; exit}' "$sources")
echo "deb-src [signed-by=$key] $uri bookworm main" > "$apt/sources.list"
options=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/parts"
         -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache"
         -o APT::Sandbox::User=root)
apt-get "${options[@]}" -qq update
(cd "$work/src" && apt-get "${options[@]}" -qq source "${missing[@]}" >/dev/null)
for package in "${missing[@]}"; do touch "$work/src/.unpacked-$package"; done
