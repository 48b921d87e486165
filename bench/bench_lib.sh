# Shared by the benchmark scripts (sourced, not run): the test clips, timed
# runs with their peak memory, and the statistics of several runs.
# Callers set $work (a scratch folder removed on exit).

bench_need() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 2; }
  done
}

# bench_cli BUILD_DIR: the command-line host of that build, or exit 2.
bench_cli() {
  cli="$1/bin/vaskconverter-cli"
  if [ ! -x "$cli" ]; then
    echo "no $cli: build the target vaskconverter-cli first" >&2
    exit 2
  fi
  echo "$cli"
}

# The frame rate of the 720p clip, which a comparison of pictures returns to.
bench_clip_rate=25

# bench_clip PATH SECONDS: a moving 1280x720 25 fps H.264 test pattern with a
# 48 kHz AAC tone.
bench_clip() {
  ffmpeg -v error -nostdin -y -f lavfi -i "testsrc2=size=1280x720:rate=$bench_clip_rate:duration=$2" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$2" \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -b:a 128k -shortest "$1"
}

# bench_clip_480p PATH SECONDS: a 720x480 29.97 fps MPEG-2 program stream
# with stereo AC-3 sound, as a DVD holds it.
bench_clip_480p() {
  ffmpeg -v error -nostdin -y -f lavfi -i "testsrc2=size=720x480:rate=30000/1001:duration=$2" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$2" -ac 2 \
    -c:v mpeg2video -b:v 6M -maxrate 9M -bufsize 1835k -g 15 -pix_fmt yuv420p -c:a ac3 -b:a 192k \
    -shortest -f vob "$1"
}

# bench_time NAME COMMAND: runs the shell command line COMMAND once and adds
# its wall time in seconds to $work/NAME.wall, its CPU time (user and
# system, all its processes) to $work/NAME.cpu and its peak resident memory
# (the largest of its processes) in KiB to $work/NAME.peak. A failing
# command ends the script with its output. Each run is also reported on
# standard error as it ends.
bench_time() {
  start=$(date +%s%N)
  if ! /usr/bin/time -f '%U %S %M' -o "$work/usage" sh -c "$2" >"$work/$1.log" 2>&1; then
    echo "$1 failed: $2" >&2
    tail -n 20 "$work/$1.log" >&2
    exit 2
  fi
  end=$(date +%s%N)
  echo "($end - $start) / 1000000000" | bc -l >>"$work/$1.wall"
  tail -n 1 "$work/usage" | awk '{ print $1 + $2 }' >>"$work/$1.cpu"
  tail -n 1 "$work/usage" | awk '{ print $3 }' >>"$work/$1.peak"
  printf '  %s: %.2f s, %s KiB\n' "$1" "$(tail -n 1 "$work/$1.wall")" "$(tail -n 1 "$work/$1.peak")" >&2
}

# bench_stats FILE: "MEDIAN MIN MAX" of the numbers in FILE, one a line.
bench_stats() {
  sort -g "$1" | awk '{ v[NR] = $1 }
    END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print m, v[1], v[NR] }'
}

# bench_median FILE: the median of the numbers in FILE.
bench_median() {
  bench_stats "$1" | cut -d ' ' -f 1
}

# bench_paired_ratio FILE_A FILE_B: the median of the ratios of the lines of
# FILE_A to the same lines of FILE_B (the two sides of each round), with two
# decimals. The two runs of a round follow each other, so a machine whose
# speed drifts during the suite (clock frequency, the neighbours of a virtual
# machine) moves both sides of a ratio, where it would move only one side of
# a ratio of two medians taken over the whole suite.
bench_paired_ratio() {
  paste "$1" "$2" | awk '{ print $1 / $2 }' >"$1.ratios"
  bench_median "$1.ratios" | xargs printf '%.2f'
}

# bench_ratio A B: A / B with two decimals.
bench_ratio() {
  echo "scale=4; $1 / $2" | bc -l | xargs printf '%.2f'
}
