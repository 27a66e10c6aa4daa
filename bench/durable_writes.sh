#!/usr/bin/env bash
# The cost of durable writes: two builds of the tool side by side on a real
# ext4 file system (an image on a loop device), one run of each in turn, on a
# folder of camera photos and on a folder of 10,000 small images, on all cores
# and on one. Before each run the outputs of the last one are removed and the
# file system is synced, so that every run writes every output anew and pays
# for its own flushes only. Prints the median wall time of each build and the
# ratio of the second to the first.
# Needs root (losetup, mount). Slow: a benchmark, not a test.
# Usage: bench/durable_writes.sh BASE_BINARY NEW_BINARY [--runs N] [--photos DIR]
#   --runs N      runs of each build per configuration, default 5
#   --photos DIR  the photos, default /tmp/b64corpus/photos (from make-corpus.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
base=$(realpath "$1")
new=$(realpath "$2")
shift 2
runs=5
photos=/tmp/b64corpus/photos
while (($#)); do
  case $1 in
    --runs) runs=$2; shift ;;
    --photos) photos=$2; shift ;;
    *) echo "durable_writes: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done
[ -d "$photos" ] || { echo "durable_writes: no photos in $photos" >&2; exit 2; }

work=$(mktemp -d /var/tmp/imgb64-durable.XXXXXX)
mnt="$work/mnt"
device=
cleanup() {
  if mountpoint -q "$mnt"; then umount "$mnt"; fi
  [ -z "$device" ] || losetup -d "$device"
  rm -rf "$work"
}
trap cleanup EXIT

# Copies, so that a rebuild meanwhile changes nothing.
cp "$base" "$work/base"
cp "$new" "$work/new"
base="$work/base"
new="$work/new"

truncate -s 3G "$work/disk.img"
mkfs.ext4 -q -F "$work/disk.img"
device=$(losetup --find --show "$work/disk.img")
mkdir "$mnt"
mount "$device" "$mnt"

mkdir "$mnt/photos" "$mnt/small"
cp "$photos"/*.jpg "$mnt/photos/"
for i in $(seq -w 1 5000); do
  cp "$root/tests/fixtures/cli/logo.png" "$mnt/small/logo$i.png"
  cp "$root/tests/fixtures/cli/foto.jpg" "$mnt/small/foto$i.jpg"
done
sync

# Wall seconds of one run of binary $1 on folder $2 with the command prefix
# that follows.
one_run() {
  local binary=$1 folder=$2
  shift 2
  find "$folder" -maxdepth 1 -name '*.base64' -delete
  sync
  local start end
  start=$(date +%s.%N)
  "$@" "$binary" -dir "$folder" >/dev/null
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", e - s }' 
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%-8s %-6s %10s %10s %8s\n' folder cores base_s new_s new/base
for folder in photos small; do
  for cores in all one; do
    prefix=()
    [ "$cores" = one ] && prefix=(taskset -c 0)
    : >"$work/base.times"
    : >"$work/new.times"
    for ((run = 0; run < runs; run++)); do
      one_run "$base" "$mnt/$folder" "${prefix[@]}" >>"$work/base.times"
      one_run "$new" "$mnt/$folder" "${prefix[@]}" >>"$work/new.times"
    done
    b=$(median <"$work/base.times")
    n=$(median <"$work/new.times")
    printf '%-8s %-6s %10.3f %10.3f %8.3f\n' "$folder" "$cores" "$b" "$n" "$(awk -v n="$n" -v b="$b" 'BEGIN { print n / b }')"
  done
done
