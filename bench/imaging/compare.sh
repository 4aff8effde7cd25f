#!/usr/bin/env bash
# Side-by-side decode and encode times of 24-megapixel JPEG, PNG and TIFF files for the engine
# (quarzo-img --repeat, in-process medians), OpenCV (in-process medians, python3-opencv),
# libvips and ImageMagick (command-line tools: wall time minus the time of the same command on
# a 16 x 16 image, median of N runs). Needs scripts/setup-bench.sh and a build with quarzo-img.
#   bench/imaging/compare.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/../.."
RUNS=${1:-5}
IMG=build/bin/quarzo-img
IM=${IM:-convert-im6.q16}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The same picture as bench_imaging: gradients with fine noise, 6000 x 4000.
/usr/bin/python3 - "$work" <<'PY'
import sys, numpy as np, cv2
w, h = 6000, 4000
y, x = np.mgrid[0:h, 0:w]
rng = np.random.default_rng(12345)
noise = rng.integers(-8, 8, size=(h, w))
r = np.clip(x * 255 // w + noise, 0, 255)
g = np.clip(y * 255 // h + noise, 0, 255)
b = np.clip((x + y) * 255 // (w + h) - noise, 0, 255)
cv2.imwrite(sys.argv[1] + "/source.png", np.dstack([b, g, r]).astype(np.uint8))
cv2.imwrite(sys.argv[1] + "/tiny.png", np.zeros((16, 16, 3), np.uint8))
PY
for ext in jpg tif; do
  "$IMG" --quality 90 "$work/source.png" "$work/source.$ext" >/dev/null 2>&1
  "$IMG" --quality 90 "$work/tiny.png" "$work/tiny.$ext" >/dev/null 2>&1
done
vips copy "$work/source.png" "$work/source.v"
vips copy "$work/tiny.png" "$work/tiny.v"

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
# Median wall time (ms) of a command over RUNS runs.
wall() {
  for _ in $(seq "$RUNS"); do
    local start end
    start=$(date +%s%N); "$@" >/dev/null 2>&1; end=$(date +%s%N)
    echo $(( (end - start) / 1000000 ))
  done | median
}
net() {  # big tiny command-with-FILE
  local big tiny
  big=$(wall "${@//FILE/source}"); tiny=$(wall "${@//FILE/tiny}")
  echo $(( big - tiny ))
}

echo "runs: $RUNS   load: $(cut -d' ' -f1-3 /proc/loadavg)"
printf "%-6s %-7s %10s %10s %10s %10s\n" format step quarzo opencv vips imagemagick
for ext in jpg png tif; do
  q_read=$("$IMG" --repeat "$RUNS" "$work/source.$ext" "null:" 2>/dev/null | awk '/^read/ {print $3}')
  q_write=$("$IMG" --repeat "$RUNS" --quality 90 "$work/source.png" "$work/out.$ext" 2>/dev/null | awk '/^write/ {print $3}')
  cv=$(/usr/bin/python3 - "$work/source.$ext" "$RUNS" "$ext" <<'PY'
import sys, time, statistics, cv2, numpy as np
data = np.fromfile(sys.argv[1], np.uint8); runs = int(sys.argv[2]); ext = "." + sys.argv[3]
d, e = [], []
for _ in range(runs):
    t = time.perf_counter(); img = cv2.imdecode(data, cv2.IMREAD_UNCHANGED); d.append(time.perf_counter() - t)
params = [cv2.IMWRITE_JPEG_QUALITY, 90] if ext == ".jpg" else []
for _ in range(runs):
    t = time.perf_counter(); cv2.imencode(ext, img, params); e.append(time.perf_counter() - t)
print("%.1f %.1f" % (statistics.median(d) * 1000, statistics.median(e) * 1000))
PY
)
  v_read=$(net vips avg "$work/FILE.$ext")
  # JPEG at quality 90 everywhere (libvips defaults to 75, ImageMagick to 92).
  vq=""; mq=()
  [ "$ext" = jpg ] && vq="[Q=90]" && mq=(-quality 90)
  v_write=$(( $(net vips copy "$work/FILE.v" "$work/FILE-out.$ext$vq") ))
  m_read=$(net "$IM" "$work/FILE.$ext" null:)
  m_write=$(( $(net "$IM" "$work/FILE.png" "${mq[@]}" "$work/FILE-im.$ext") - $(net "$IM" "$work/FILE.png" null:) ))
  printf "%-6s %-7s %10s %10s %10s %10s\n" "$ext" decode "$q_read" "${cv% *}" "$v_read" "$m_read"
  printf "%-6s %-7s %10s %10s %10s %10s\n" "$ext" encode "$q_write" "${cv#* }" "$v_write" "$m_write"
done
echo "ms; quarzo and opencv in-process medians; vips and imagemagick wall-time medians net of a 16x16 run"
