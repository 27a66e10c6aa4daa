#!/usr/bin/env bash
# A real client's view of the colour conversion: headless Chromium, which
# colour-manages what it draws, draws each tagged fixture (Display P3, Adobe
# RGB; PNG and JPEG) and the tool's output of it, which carries no profile, on
# a canvas, and the pixels read back must agree within a small tolerance,
# while the same fixture's pixels taken as sRGB (the file without its
# profile) must not.
#   tests/browser/check.sh IMGB64 [CHROMIUM]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tool=$1
chromium=${2:-chromium}
fixtures=$here/../fixtures/colour
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Tagged fixture, its twin without a profile, the largest and the mean
# difference allowed (of each pixel's largest over R, G, B), and the mean
# difference that the untagged twin must show at least. The JPEG outputs are
# re-encoded (quality 100, chroma halved), which alone moves the saturated
# colours of these fixtures by up to 18 levels.
cases=(
  "rgb-p3.png rgb.png 1 0.5 10"
  "rgb-adobe.png rgb.png 1 0.5 10"
  "rgb-p3.jpg rgb.jpg 24 3 10"
  "rgb-adobe.jpg rgb.jpg 24 3 10"
)
# One folder per tagged fixture: the PNG and the JPEG of a profile share a stem.
for i in "${!cases[@]}"; do
  read -r tagged _ <<<"${cases[i]}"
  mkdir "$work/in$i"
  cp "$fixtures/$tagged" "$work/in$i/"
  "$tool" -dir "$work/in$i" -quality 100 >/dev/null
done

data_url() { printf 'data:%s;base64,%s' "$1" "$(base64 -w0 "$2")"; }
mime() { case $1 in *.png) echo image/png ;; *) echo image/jpeg ;; esac; }

{
  echo '<!doctype html><html><body><script>'
  echo 'const pairs = [];'
  for i in "${!cases[@]}"; do
    read -r tagged twin largest mean apart <<<"${cases[i]}"
    echo "pairs.push({name: '$tagged', largest: $largest, mean: $mean, apart: $apart,"
    echo "  input: '$(data_url "$(mime "$tagged")" "$fixtures/$tagged")',"
    echo "  output: 'data:$(mime "$tagged");base64,$(cat "$work/in$i/${tagged%.*}.base64")',"
    echo "  twin: '$(data_url "$(mime "$twin")" "$fixtures/$twin")'});"
  done
  cat <<'JS'
function load(url) {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => resolve(img);
    img.onerror = reject;
    img.src = url;
  });
}
function pixels(img) {
  const canvas = document.createElement('canvas');
  canvas.width = img.naturalWidth;
  canvas.height = img.naturalHeight;
  const context = canvas.getContext('2d');
  context.drawImage(img, 0, 0);
  return context.getImageData(0, 0, canvas.width, canvas.height).data;
}
function difference(a, b) {
  let largest = 0, sum = 0;
  for (let i = 0; i < a.length; i += 4) {
    let pixel = 0;
    for (let c = 0; c < 3; ++c) pixel = Math.max(pixel, Math.abs(a[i + c] - b[i + c]));
    largest = Math.max(largest, pixel);
    sum += pixel;
  }
  return {largest, mean: sum / (a.length / 4)};
}
const shownAs = (d) => `largest ${d.largest}, mean ${d.mean.toFixed(2)}`;
(async () => {
  const lines = [];
  for (const p of pairs) {
    const [input, output, twin] = await Promise.all([load(p.input), load(p.output), load(p.twin)]);
    const shown = pixels(input);
    const converted = difference(shown, pixels(output));
    const unconverted = difference(shown, pixels(twin));
    const ok = converted.largest <= p.largest && converted.mean <= p.mean &&
               unconverted.mean >= p.apart;
    lines.push(`${ok ? 'ok' : 'FAIL'} ${p.name}: output ${shownAs(converted)}; ` +
               `without conversion ${shownAs(unconverted)}`);
  }
  const pre = document.createElement('pre');
  pre.id = 'result';
  pre.textContent = lines.join('\n');
  document.body.appendChild(pre);
})();
JS
  echo '</script></body></html>'
} >"$work/page.html"

flags=(--headless --disable-gpu --no-first-run --disable-background-networking
       --disable-component-update --disable-sync --user-data-dir="$work/profile"
       --virtual-time-budget=10000 --dump-dom)
[ "$(id -u)" -ne 0 ] || flags+=(--no-sandbox)
"$chromium" "${flags[@]}" "file://$work/page.html" 2>/dev/null >"$work/dom.html"
result=$(sed -n '/<pre id="result">/,/<\/pre>/p' "$work/dom.html" | sed 's/<[^>]*>//g')
if [ -z "$result" ]; then
  echo "browser check: Chromium printed no result" >&2
  exit 1
fi
echo "$result"
! grep -q '^FAIL' <<<"$result"
