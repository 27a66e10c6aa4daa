#!/usr/bin/env bash
# Whole runs of builds of the tool side by side: folders of 1,000 and of
# 10,000 tiny images, a folder of camera photos and the same photos tagged
# Display P3 (photos-p3: the profile of tests/fixtures/colour in APP2 chunks,
# the JPEG data unchanged), each on one core, two and
# all of them, one run of each build in turn. Before each run the outputs of
# the last one are removed and the file system is synced, so that every run
# writes every output anew and pays for its own flushes only. Prints the
# median wall time of each build and each build's ratio to the first.
# Usage: bench/folders.sh [--runs N] [--photos DIR] [--on DIR|loop] BINARY...
# (IMGB64_FOLDERS may name the folders to time, e.g. "photos photos-p3".)
#   --runs N      runs of each build per configuration, default 5
#   --photos DIR  the photos, default /tmp/b64corpus/photos (from make-corpus.sh)
#   --on DIR      where the folders are made, default /dev/shm (memory: the
#                 engine's own cost); "loop" for a new ext4 file system on a
#                 loop device (a real disk: the cost of the flushes), as root
# Slow: a benchmark, not a test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=5
photos=/tmp/b64corpus/photos
on=/dev/shm
binaries=()
while (($#)); do
  case $1 in
    --runs) runs=$2; shift ;;
    --photos) photos=$2; shift ;;
    --on) on=$2; shift ;;
    -*) echo "folders: unknown option $1" >&2; exit 2 ;;
    *) binaries+=("$(realpath "$1")") ;;
  esac
  shift
done
((${#binaries[@]} > 0)) || { echo "usage: bench/folders.sh [options] BINARY..." >&2; exit 2; }
[ -d "$photos" ] || { echo "folders: no photos in $photos" >&2; exit 2; }

device=
mnt=
if [ "$on" = loop ]; then
  scratch=$(mktemp -d /var/tmp/imgb64-folders.XXXXXX)
  truncate -s 3G "$scratch/disk.img"
  mkfs.ext4 -q -F "$scratch/disk.img"
  device=$(losetup --find --show "$scratch/disk.img")
  mnt="$scratch/mnt"
  mkdir "$mnt"
  mount "$device" "$mnt"
  work="$mnt"
else
  scratch=$(mktemp -d "$on/imgb64-folders.XXXXXX")
  work="$scratch"
fi
cleanup() {
  if [ -n "$mnt" ] && mountpoint -q "$mnt"; then umount "$mnt"; fi
  [ -z "$device" ] || losetup -d "$device"
  rm -rf "$scratch"
}
trap cleanup EXIT

# Copies, so that a rebuild meanwhile changes nothing.
for i in "${!binaries[@]}"; do
  cp "${binaries[i]}" "$scratch/build$i"
  binaries[i]="$scratch/build$i"
done

make_tiny() {
  mkdir "$work/$1"
  for i in $(seq -w 1 $(($2 / 2))); do
    cp "$root/tests/fixtures/cli/logo.png" "$work/$1/logo$i.png"
    cp "$root/tests/fixtures/cli/foto.jpg" "$work/$1/foto$i.jpg"
  done
}
make_tiny tiny-1000 1000
make_tiny tiny-10000 10000
mkdir "$work/photos" "$work/photos-p3"
cp "$photos"/* "$work/photos/"
python3 - "$root/tests/fixtures/colour/display-p3.icc" "$work/photos" "$work/photos-p3" <<'PY'
import pathlib, struct, sys
profile = pathlib.Path(sys.argv[1]).read_bytes()
segment = b"\xff\xe2" + struct.pack(">H", 2 + 14 + len(profile)) + b"ICC_PROFILE\0\1\1" + profile
for photo in pathlib.Path(sys.argv[2]).iterdir():
    data = photo.read_bytes()
    (pathlib.Path(sys.argv[3]) / photo.name).write_bytes(data[:2] + segment + data[2:])
PY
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

last=$(($(nproc) - 1))
printf '%-11s %-5s' folder cores
for i in "${!binaries[@]}"; do printf ' %9s' "build$i"; done
for i in "${!binaries[@]}"; do ((i == 0)) || printf ' %9s' "$i/0"; done
echo
for folder in ${IMGB64_FOLDERS:-tiny-1000 tiny-10000 photos photos-p3}; do
  for cores in one two all; do
    case $cores in
      one) prefix=(taskset -c 0) ;;
      two) prefix=(taskset -c "0,$((last > 0 ? 1 : 0))") ;;
      all) prefix=(taskset -c "0-$last") ;;
    esac
    for i in "${!binaries[@]}"; do : >"$scratch/times$i"; done
    for ((run = 0; run < runs; run++)); do
      for i in "${!binaries[@]}"; do
        one_run "${binaries[i]}" "$work/$folder" "${prefix[@]}" >>"$scratch/times$i"
      done
    done
    printf '%-11s %-5s' "$folder" "$cores"
    medians=()
    for i in "${!binaries[@]}"; do
      medians[i]=$(median <"$scratch/times$i")
      printf ' %9.3f' "${medians[i]}"
    done
    for i in "${!binaries[@]}"; do
      ((i == 0)) || printf ' %9.3f' "$(awk -v n="${medians[i]}" -v b="${medians[0]}" 'BEGIN { print n / b }')"
    done
    echo
  done
done
