#!/bin/sh
# A full transcode costs next to nothing on top of the codecs: converts a
# 60 s 720p clip to the MP4 device target (H.264 + AAC 44100 Hz stereo at
# 320x240) with vaskconverter-cli and with the ffmpeg program using the same
# encoder settings and thread count, side by side in one run, and prints:
#   - the ratio of the median wall times (goal: at most 1.05),
#   - the ratio of the median peak memory of one task (goal: at most 1.2),
#   - our peak memory on a 10-minute input against the 1-minute one (goal:
#     within 10 %, memory does not grow with the length of the input).
#
#   bench/encode_bench.sh [BUILD_DIR]     (default: build)
#
# Needs ffmpeg, hyperfine, GNU time and bc (scripts/install-deps has them).
# Making the 10-minute clip takes a minute or two; SHORT=1 skips that part.
set -eu

here=$(dirname "$0")
. "$here/bench_lib.sh"

cli=$(bench_cli "${1:-build}")
bench_need ffmpeg hyperfine bc /usr/bin/time
runs=${RUNS:-5}
threads=2

work=$(mktemp -d "${TMPDIR:-/tmp}/vask-encode-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

clip="$work/clip-720p-60s.mp4"
bench_clip "$clip" 60

# The MP4 target's settings, in the host's option names and in ffmpeg's.
ours_for() {
  echo "'$cli' --raw --opt threads=$threads -i '$1' --opt vcodec=libx264 --opt acodec=aac" \
       "--opt ar=44100 --opt ac=2 --opt s=320x240 --opt threads=$threads -o '$work/ours.mp4'"
}
theirs="ffmpeg -v error -nostdin -threads $threads -i '$clip' -c:v libx264 -c:a aac -ar 44100 -ac 2 -s 320x240 -threads $threads '$work/theirs.mp4'"
clean="rm -f '$work/ours.mp4' '$work/theirs.mp4'"

set -- $(bench_times "$clean" "$(ours_for "$clip") >/dev/null 2>&1" "$theirs")
ours_time=$1
theirs_time=$2
ours_peak=$(bench_peak_kb "$clean" "$(ours_for "$clip")")
theirs_peak=$(bench_peak_kb "$clean" "$theirs")

printf 'time:   vaskconverter-cli %.3f s   ffmpeg %.3f s   ratio %s (goal: at most 1.05)\n' \
  "$ours_time" "$theirs_time" "$(bench_ratio "$ours_time" "$theirs_time")"
printf 'memory: vaskconverter-cli %s KiB   ffmpeg %s KiB   ratio %s (goal: at most 1.20)\n' \
  "$ours_peak" "$theirs_peak" "$(bench_ratio "$ours_peak" "$theirs_peak")"

if [ "${SHORT:-0}" != 1 ]; then
  long="$work/clip-720p-600s.mp4"
  bench_clip "$long" 600
  long_peak=$(runs=3 bench_peak_kb "$clean" "$(ours_for "$long")")
  printf 'memory: 10-minute input %s KiB   1-minute input %s KiB   ratio %s (goal: 0.90 to 1.10)\n' \
    "$long_peak" "$ours_peak" "$(bench_ratio "$long_peak" "$ours_peak")"
fi
