#!/usr/bin/env bash
# Installs those of the named Debian packages (PACKAGE or PACKAGE:ARCH) that
# are not installed yet, without their recommendations, as root; when all of
# them are there, it changes nothing. The scripts that need packages all
# install them through this one.
set -euo pipefail

if (($# == 0)); then
  echo "usage: $0 PACKAGE..." >&2
  exit 2
fi
missing=()
for package in "$@"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
((${#missing[@]})) || exit 0

export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=300 "${missing[@]}"
