#!/usr/bin/env bash
# Time from launching quarzo to its splash window being mapped on an X display (Xvfb), over
# several runs; prints each run and the median in milliseconds.
# Usage: bench/startup/launch-to-splash.sh [runs] [path/to/quarzo]
set -euo pipefail
RUNS=${1:-9}
APP=${2:-"$(dirname "$0")/../../build/bin/quarzo"}
DISPLAY_NUM=:97
Xvfb $DISPLAY_NUM -screen 0 1920x1080x24 >/dev/null 2>&1 &
XVFB=$!
trap 'kill $XVFB 2>/dev/null' EXIT
export DISPLAY=$DISPLAY_NUM
for _ in $(seq 50); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done

# The splash is the only window of 8115 x 5730 twips (541 x 382 pixels at 96 dpi).
times=()
for run in $(seq "$RUNS"); do
  start=$(date +%s%N)
  "$APP" >/dev/null 2>>/tmp/launch-to-splash.log &
  pid=$!
  until xwininfo -root -tree 2>/dev/null | grep -q ' 541x382+'; do
    kill -0 "$pid" 2>/dev/null || { echo "quarzo ended before showing its splash" >&2; exit 1; }
  done
  end=$(date +%s%N)
  kill "$pid"; wait "$pid" 2>/dev/null || true
  # Let the server forget the window before the next run looks for it.
  while xwininfo -root -tree 2>/dev/null | grep -q ' 541x382+'; do sleep 0.01; done
  ms=$(( (end - start) / 1000000 ))
  times+=("$ms")
  echo "run $run: $ms ms"
done
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
echo "median: $median ms over $RUNS runs"
