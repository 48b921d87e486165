#!/bin/sh
# The conversion driver's thread share (each task's codecs get the cores
# divided by the number of files, at least one) against ffmpeg with its own
# default threading, for the Android phone profile on a 20 s 1280x720 clip:
#   - one file: our share (all cores), the engine's default of one thread,
#     and ffmpeg;
#   - four files at once: our share (one each) in one run of four tasks, and
#     four ffmpeg processes at the same time.
# Prints the medians and the ratios ours/ffmpeg.
#   bench/driver_threads_bench.sh [BUILD_DIR]     RUNS=N (default 5)
set -eu
cd "$(dirname "$0")/.."
. bench/bench_lib.sh
build=${1:-build}
runs=${RUNS:-5}
bench_need ffmpeg hyperfine bc
cmake --build "$build" --target driver_threads_bench >/dev/null
bench=$build/bin/driver_threads_bench
work=$(mktemp -d "${TMPDIR:-/tmp}/vask-driver-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
bench_clip "$work/clip.mp4" 20
for i in 1 2 3 4; do cp "$work/clip.mp4" "$work/in$i.mp4"; done

# The profile's settings in ffmpeg's option names.
ffmpeg_one() {
  echo "ffmpeg -v error -nostdin -y -i '$work/in$1.mp4' -c:v libx264 -b:v 2000k -r 30 -s 1280x720 -c:a aac" \
       "-b:a 160k -ar 44100 -ac 2 -profile:v main -level 31 -preset veryfast -pix_fmt yuv420p" \
       "-movflags +faststart '$work/theirs$1.mp4'"
}
clean="rm -f '$work'/out*.mp4 '$work'/theirs*.mp4"
echo "cores: $(nproc)"

set -- $(bench_times "$clean" "'$bench' '$work' '$work/in1.mp4'" "$(ffmpeg_one 1)")
one_ours=$1
one_theirs=$2
set -- $(bench_times "$clean" "'$bench' --threads 1 '$work' '$work/in1.mp4'" "$(ffmpeg_one 1)")
one_single=$1
four_theirs_cmd="sh -c \"$(ffmpeg_one 1) & $(ffmpeg_one 2) & $(ffmpeg_one 3) & $(ffmpeg_one 4) & wait\""
set -- $(bench_times "$clean" "'$bench' '$work' '$work/in1.mp4' '$work/in2.mp4' '$work/in3.mp4' '$work/in4.mp4'" \
  "$four_theirs_cmd")
four_ours=$1
four_theirs=$2

printf 'one file:   ours (threads=%s) %.2f s   ours (threads=1) %.2f s   ffmpeg %.2f s   ratio %s\n' \
  "$(nproc)" "$one_ours" "$one_single" "$one_theirs" "$(bench_ratio "$one_ours" "$one_theirs")"
printf 'four files: ours (threads=%s each) %.2f s   4 x ffmpeg at once %.2f s   ratio %s\n' \
  "$(( $(nproc) / 4 > 0 ? $(nproc) / 4 : 1 ))" "$four_ours" "$four_theirs" "$(bench_ratio "$four_ours" "$four_theirs")"
