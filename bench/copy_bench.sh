#!/bin/sh
# Stream copy costs next to nothing: times a stream copy of a 60 s 720p H.264
# MP4 into MKV by vaskconverter-cli against the ffmpeg program doing the same
# (-c copy), median of 5 runs each, measured in the same run, and prints the
# ratio (the goal is at most 1.2).
#
#   bench/copy_bench.sh [BUILD_DIR]     (default: build)
#
# Needs ffmpeg; uses hyperfine when it is installed, else a timing loop.
set -eu

build_dir=${1:-build}
cli="$build_dir/bin/vaskconverter-cli"
runs=5
if [ ! -x "$cli" ]; then
  echo "no $cli: build the target vaskconverter-cli first" >&2
  exit 2
fi
command -v ffmpeg >/dev/null || { echo "ffmpeg is needed" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/vask-copy-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

# The clip: 60 s of a moving test pattern at 1280x720, 25 fps, with a tone.
clip="$work/clip-720p-60s.mp4"
ffmpeg -v error -f lavfi -i testsrc2=size=1280x720:rate=25:duration=60 \
  -f lavfi -i sine=frequency=440:sample_rate=48000:duration=60 \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -b:a 128k -shortest "$clip"

ours="'$cli' --raw -i '$clip' --opt vcodec=copy --opt acodec=copy -o '$work/ours.mkv'"
theirs="ffmpeg -v error -nostdin -i '$clip' -c copy '$work/theirs.mkv'"

# Median wall time in seconds of running $1 $runs times (after one warm-up).
median_of() {
  sh -c "rm -f '$work/ours.mkv' '$work/theirs.mkv'; $1" >/dev/null 2>&1
  i=0
  while [ $i -lt $runs ]; do
    rm -f "$work/ours.mkv" "$work/theirs.mkv"
    start=$(date +%s.%N)
    sh -c "$1" >/dev/null 2>&1
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l
    i=$((i + 1))
  done | sort -n | sed -n "$(( (runs + 1) / 2 ))p"
}

if command -v hyperfine >/dev/null; then
  hyperfine --warmup 1 --runs $runs --export-json "$work/times.json" \
    --prepare "rm -f '$work/ours.mkv' '$work/theirs.mkv'" \
    -n vaskconverter-cli "$ours" -n "ffmpeg -c copy" "$theirs" >&2
  # hyperfine writes the two results in command order, each with its median.
  set -- $(sed -n 's/.*"median": *\([0-9.eE+-]*\).*/\1/p' "$work/times.json")
  ours_time=$1
  theirs_time=$2
else
  ours_time=$(median_of "$ours")
  theirs_time=$(median_of "$theirs")
fi

ratio=$(echo "$ours_time / $theirs_time" | bc -l)
printf 'vaskconverter-cli: %.3f s   ffmpeg -c copy: %.3f s   ratio: %.2f (goal: at most 1.20)\n' \
  "$ours_time" "$theirs_time" "$ratio"
