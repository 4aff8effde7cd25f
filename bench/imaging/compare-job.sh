#!/usr/bin/env bash
# A whole batch job beside libvips: open a 24-megapixel JPEG, gamma 1.2, save as JPEG at
# quality 90. The two programs run alternately RUNS times; printed are the medians of wall time,
# CPU time (user + system) and peak resident memory. Needs libvips-tools
# (scripts/setup-bench.sh), ImageMagick's convert for the picture, and a build with quarzo-img.
#   bench/imaging/compare-job.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/../.."
RUNS=${1:-9}
IMG=$PWD/build/bin/quarzo-img
IM=${IM:-convert-im6.q16}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$IM" -size 6000x4000 gradient:red-blue -attenuate 0.3 +noise Gaussian -quality 90 \
  "$work/source.jpg"

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
run() {  # name command...: appends "wall_ms cpu_ms peak_kb" to $work/name
  local name=$1
  shift
  /usr/bin/time -o "$work/time" -f "%e %U %S %M" "$@" >/dev/null 2>&1
  awk '{printf "%d %d %d\n", $1 * 1000, ($2 + $3) * 1000, $4}' "$work/time" >>"$work/$name"
}
for _ in $(seq "$RUNS"); do
  run quarzo "$IMG" --quality 90 "$work/source.jpg" gamma:1.2 "$work/out-q.jpg"
  run vips vips gamma "$work/source.jpg" "$work/out-v.jpg[Q=90]" --exponent 1.2
done
echo "runs: $RUNS   load: $(cut -d' ' -f1-3 /proc/loadavg)"
printf "%-8s %10s %10s %10s\n" program wall_ms cpu_ms peak_MB
for name in quarzo vips; do
  printf "%-8s %10s %10s %10s\n" "$name" "$(cut -d' ' -f1 "$work/$name" | median)" \
    "$(cut -d' ' -f2 "$work/$name" | median)" \
    "$(( $(cut -d' ' -f3 "$work/$name" | median) / 1024 ))"
done
