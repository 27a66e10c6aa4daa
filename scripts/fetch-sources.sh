#!/usr/bin/env bash
# Unpacks the named Debian 12 source packages (e.g. libspng highway) into
# build/debian-sources/src, with Debian's patches applied, unless they are
# unpacked there already. `zlib-ng` names no package of Debian 12: it is the
# zlib-ng component of Debian's source package node-yarnpkg (see below). They come through an apt configuration of our own, a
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
for package in "${missing[@]}"; do rm -rf "$work/src/$package"[-_][0-9]*; done
uri=$(awk '/^URIs:/{print $2; exit}' "$sources")
key=$(awk '/^Signed-By:/{print $2; exit}' "$sources")
echo "deb-src [signed-by=$key] $uri bookworm main" > "$apt/sources.list"
options=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/parts"
         -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache"
         -o APT::Sandbox::User=root)
# zlib-ng, which is packaged nowhere in Debian on its own, is taken from
# node-yarnpkg 4.1.0+dfsg, whose component tarball zlib-ng-2.2.4 stays in the
# mirror's pool while Debian 13 carries that version: fetched by its file name
# and checked against the SHA-256 of the package's .dsc, so that every machine
# builds the same zlib-ng or none.
zlib_ng=pool/main/n/node-yarnpkg/node-yarnpkg_4.1.0+dfsg.orig-zlib-ng.tar.xz
zlib_ng_sha256=c8390d72b059003d3e1d2e4c3596b2f0e2820e02cfd421b14dfe44d9db58fca5
packages=()
for package in "${missing[@]}"; do
  if [[ $package == zlib-ng ]]; then
    /usr/lib/apt/apt-helper -o APT::Sandbox::User=root -qq download-file "$uri/$zlib_ng" \
      "$work/src/${zlib_ng##*/}" "SHA256:$zlib_ng_sha256"
    tar -xJf "$work/src/${zlib_ng##*/}" -C "$work/src"
  else
    packages+=("$package")
  fi
done
if ((${#packages[@]})); then
  apt-get "${options[@]}" -qq update
  (cd "$work/src" && apt-get "${options[@]}" -qq source "${packages[@]}" >/dev/null)
fi
for package in "${missing[@]}"; do touch "$work/src/.unpacked-$package"; done
