#!/bin/sh
# Four files converted at once through the encoder component against the
# same four one after another: builds the benchmark program, makes a 20 s
# 1280x720 clip and prints the medians and their ratio.
#   bench/encoder_threads_bench.sh [BUILD_DIR]     RUNS=N (default 5)
set -eu
cd "$(dirname "$0")/.."
. bench/bench_lib.sh
build=${1:-build}
runs=${RUNS:-5}
bench_need ffmpeg
cmake --build "$build" --target encoder_threads_bench >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bench_clip "$work/clip.mp4" 20
"$build/bin/encoder_threads_bench" "$work/clip.mp4" "$work" "$runs"
