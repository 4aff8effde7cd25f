#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer + AddressSanitizer) in build-fuzz/ and runs one.
#   scripts/fuzz.sh TARGET [SECONDS]     TARGET: pcx tga psd wmf emf tiff jpeg png reader; default 600 s
# `reader` goes through the whole file reader (every format Qt reads for us, all pages), under a
# memory limit of 2 GB and 10 s per input, so that a file that exhausts it is a finding.
# Seeds come from tests/fixtures; the corpus grows in build-fuzz/corpus/TARGET, crashes land in
# build-fuzz/artifacts/. Runs at low priority: the machine is shared.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?target: pcx tga psd wmf emf tiff jpeg png reader}
seconds=${2:-600}
BUILD_DIR=${BUILD_DIR:-build-fuzz}
flags="-g -O1 -fno-omit-frame-pointer -fsanitize=address,fuzzer-no-link"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="$flags" -DQUARZO_BUILD_FUZZ=ON -DQUARZO_BUILD_TESTS=OFF >/dev/null
nice cmake --build "$BUILD_DIR" --target "fuzz_$target"
corpus="$BUILD_DIR/corpus/$target"
seeds="$BUILD_DIR/seeds/$target"
mkdir -p "$corpus" "$seeds" "$BUILD_DIR/artifacts"
case $target in
  pcx) pattern='*.pcx' ;; tga) pattern='*.tga' ;; psd) pattern='*.psd' ;;
  wmf) pattern='*.wmf' ;; emf) pattern='*.emf' ;; tiff) pattern='*.tif' ;;
  jpeg) pattern='*.jpg' ;; png) pattern='*.png' ;;
  reader) pattern='*.gif *.ico *.bmp *.tif *.wbmp' ;;
esac
set -o noglob
for p in $pattern; do find tests/fixtures -name "$p" -exec cp {} "$seeds/" \;; done
set +o noglob
limits="-rss_limit_mb=3072"
if [ "$target" = reader ]; then
  limits="-rss_limit_mb=2048 -timeout=10"
  # libtiff (inside Qt's plugin) asks for absurd buffers on some damaged files and refuses the
  # file when malloc fails, as it does in the product; under ASan a failed malloc would abort.
  export ASAN_OPTIONS="allocator_may_return_null=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
fi
# Files written by our own encoders widen the seeds.
if [ -x build/bin/quarzo-img ] && [ "$target" != reader ]; then
  for f in tests/fixtures/rgb.png tests/fixtures/rgba.png tests/fixtures/gray16.png \
           tests/fixtures/palette.png tests/fixtures/mono.png; do
    ext=$target; [ "$target" = tiff ] && ext=tif; [ "$target" = jpeg ] && ext=jpg
    build/bin/quarzo-img "$f" "$seeds/own-$(basename "$f" .png).$ext" >/dev/null 2>&1 || true
  done
fi
# Leaks inside fontconfig (reached through Qt's fonts when metafiles draw text) are suppressed.
export LSAN_OPTIONS="suppressions=$PWD/fuzz/imaging/lsan.supp:print_suppressions=0"
# shellcheck disable=SC2086
exec nice -n 15 "$BUILD_DIR/bin/fuzz_$target" -max_total_time="$seconds" $limits \
  -max_len=262144 -artifact_prefix="$BUILD_DIR/artifacts/$target-" -print_final_stats=1 \
  "$corpus" "$seeds"
