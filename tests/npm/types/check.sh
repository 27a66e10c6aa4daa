#!/usr/bin/env bash
# Type-checks programs that use the Node API of the imgb64 package (uses/) with
# the TypeScript compiler, strict, under Node's module resolution and under a
# bundler's: the package as npm packs npm/imgb64, installed into the programs'
# node_modules, so that its declarations are found through its package.json as
# a project finds them. The @ts-expect-error lines are uses that must be refused.
# Usage: check.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
package=$(cd "$here/../../../npm/imgb64" && pwd)

if [ ! -x "$here/node_modules/.bin/tsc" ]; then
  (cd "$here" && npm ci --no-audit --no-fund --silent)
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tarball=$(cd "$package" && npm pack --ignore-scripts --silent --pack-destination "$work")
mkdir -p "$work/node_modules/imgb64"
tar -xzf "$work/$tarball" -C "$work/node_modules/imgb64" --strip-components=1
cp "$here"/uses/* "$work/"
for resolution in node bundler; do
  "$here/node_modules/.bin/tsc" -p "$work/tsconfig.$resolution.json"
done
echo "the Node API's declarations type-check in the programs that use it"
