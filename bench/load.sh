#!/usr/bin/env bash
# Load figures of the built tool, measured with GNU time: a folder of 2,500 and
# one of 10,000 small images (the time should grow linearly with the work and
# the memory not at all on the per-image road), and very large images at the
# pixel budget of 16383 x 16383, each alone and all together (the memory should
# stay bounded by the largest single image). The images are generated here:
# the small ones are copies of the command-line test images, the large ones
# flat PNG and JPEG files that compress to little. Slow: a benchmark, not a test.
# Usage: bench/load.sh [IMGB64_BINARY]   (default: build/release/imgb64)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
binary=$(realpath "${1:-$root/build/release/imgb64}")
fixtures="$root/tests/fixtures/cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs the tool $2 times on folder $3 with the remaining flags, and prints the
# fastest run's row: label, images converted, wall seconds, CPU seconds, peak
# resident memory.
measure() {
  local label=$1 runs=$2 folder=$3
  shift 3
  local best="" line
  for ((run = 0; run < runs; run++)); do
    find "$folder" -maxdepth 1 \( -name '*.base64' -o -name '*.b64.ts' \) -delete
    /usr/bin/time -v -o "$work/time" "$binary" -dir "$folder" "$@" >"$work/out"
    line=$(awk -F': ' '
      /Elapsed \(wall clock\)/ { n = split($2, p, ":"); wall = p[n] + (n > 1 ? 60 * p[n - 1] : 0) + (n > 2 ? 3600 * p[n - 2] : 0) }
      /User time/ { cpu += $2 } /System time/ { cpu += $2 }
      /Maximum resident set size/ { rss = $2 }
      END { printf "%.2f %.2f %d", wall, cpu, rss }' "$work/time")
    if [ -z "$best" ] || awk -v a="${line%% *}" -v b="${best%% *}" 'BEGIN { exit !(a < b) }'; then
      best=$line
    fi
  done
  local converted
  converted=$(grep -c -e '✓ Generado' -e '✓ Añadido' "$work/out" || true)
  read -r wall cpu rss <<<"$best"
  printf '%-40s %8d %9.2f %9.2f %10.1f\n' "$label" "$converted" "$wall" "$cpu" "$(awk -v k="$rss" 'BEGIN { print k / 1024 }')"
}

# A folder of $2 small images, hard links to three sources.
small_folder() {
  local folder=$1 count=$2 sources=("$work/small/foto.jpg" "$work/small/ancha.jpg" "$work/small/logo.png")
  mkdir -p "$folder"
  for ((i = 0; i < count; i++)); do
    local source=${sources[i % 3]}
    ln "$source" "$folder/img$(printf '%05d' "$i").${source##*.}"
  done
}

mkdir -p "$work/small"
cp "$fixtures/foto.jpg" "$fixtures/ancha.jpg" "$fixtures/logo.png" "$work/small/"
small_folder "$work/p2500" 2500
small_folder "$work/p10000" 10000

# The large images, all 16383 x 16383 pixels, exactly the pixel budget: a
# greyscale PNG, a paletted PNG, an interlaced greyscale PNG (decoded whole), a
# greyscale baseline JPEG and a progressive one (whose coefficients are held
# whole).
mkdir -p "$work/large"
python3 - "$work/large" <<'PY'
import struct
import sys
import zlib

side = 16383
folder = sys.argv[1]

def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

def write_png(name, colour_type, interlace, rows, extra=b""):
    deflate = zlib.compressobj(9)
    idat = bytearray()
    for row in rows:
        idat += deflate.compress(row)
    idat += deflate.flush()
    header = struct.pack(">IIBBBBB", side, side, 8, colour_type, 0, 0, interlace)
    with open(f"{folder}/{name}", "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + extra)
        for start in range(0, len(idat), 1 << 20):
            out.write(chunk(b"IDAT", bytes(idat[start:start + (1 << 20)])))
        out.write(chunk(b"IEND", b""))

def grey_rows():
    for y in range(side):
        yield b"\0" + bytes([y * 255 // (side - 1)]) * side

def stripe_rows():
    row = b"\0" + bytes((x // 1024) % 4 for x in range(side))
    for _ in range(side):
        yield row

def adam7_rows():
    passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
              (0, 1, 1, 2)]
    for x0, y0, dx, dy in passes:
        width = (side - x0 + dx - 1) // dx
        height = (side - y0 + dy - 1) // dy
        if width == 0:
            continue
        row = b"\0" + b"\x80" * width
        for _ in range(height):
            yield row

palette = chunk(b"PLTE", bytes([200, 30, 30, 30, 200, 30, 30, 30, 200, 240, 240, 240]))
write_png("gris.png", 0, 0, grey_rows())
write_png("paleta.png", 3, 0, stripe_rows(), palette)
write_png("entrelazada.png", 0, 1, adam7_rows())
PY
grey_pgm() {
  python3 -c '
import sys
side = 16383
out = sys.stdout.buffer
out.write(b"P5\n%d %d\n255\n" % (side, side))
for y in range(side):
    out.write(bytes([y * 255 // (side - 1)]) * side)
'
}
grey_pgm | cjpeg -grayscale -quality 80 >"$work/large/gris.jpg"
grey_pgm | cjpeg -grayscale -quality 80 -progressive >"$work/large/gris_progresivo.jpg"

echo "binary: $binary ($(nproc) processors)"
echo "large images:"
find "$work/large" -type f -printf '  %-20f %9s bytes\n' | sort
echo
printf '%-40s %8s %9s %9s %10s\n' run images wall_s cpu_s peak_MiB
measure "2,500 small images" 3 "$work/p2500"
measure "10,000 small images" 3 "$work/p10000"
measure "10,000 small images, -ts" 3 "$work/p10000" -ts
measure "10,000 small images, -tsgroup" 3 "$work/p10000" -tsgroup
large=(gris.png paleta.png entrelazada.png gris.jpg gris_progresivo.jpg)
for image in "${large[@]}"; do
  mkdir -p "$work/alone-$image"
  ln "$work/large/$image" "$work/alone-$image/"
  measure "16383x16383 $image alone" 1 "$work/alone-$image"
done
measure "the ${#large[@]} large images together" 1 "$work/large"
mkdir -p "$work/interlaced"
for i in 1 2 3 4; do ln "$work/large/entrelazada.png" "$work/interlaced/e$i.png"; done
measure "four interlaced large images" 1 "$work/interlaced"
