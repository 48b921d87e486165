# Shared by the benchmark scripts (sourced, not run): the test clip, timing
# by hyperfine and peak memory by GNU time, each the median of several runs.
# Callers set $work (a scratch folder removed on exit) and $runs.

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

# bench_clip PATH SECONDS: a moving 1280x720 25 fps H.264 test pattern with a
# 48 kHz AAC tone, made once per run of the script.
bench_clip() {
  ffmpeg -v error -nostdin -y -f lavfi -i "testsrc2=size=1280x720:rate=25:duration=$2" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$2" \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -b:a 128k -shortest "$1"
}

# bench_times PREPARE OURS THEIRS: prints the median wall times in seconds of
# the two commands, run $runs times each by hyperfine after one warm-up, with
# PREPARE run before every timing.
bench_times() {
  hyperfine --warmup 1 --runs "$runs" --export-json "$work/times.json" --prepare "$1" \
    -n ours "$2" -n theirs "$3" >&2
  # hyperfine writes the results in command order, each with its median.
  sed -n 's/.*"median": *\([0-9.eE+-]*\).*/\1/p' "$work/times.json" | tr '\n' ' '
}

# bench_peak_kb PREPARE COMMAND: the median over $runs runs of the peak
# resident memory of COMMAND, in KiB.
bench_peak_kb() {
  i=0
  while [ "$i" -lt "$runs" ]; do
    sh -c "$1" >/dev/null 2>&1
    /usr/bin/time -f '%M' -o "$work/peak" sh -c "exec $2" >/dev/null 2>&1
    tail -n 1 "$work/peak"
    i=$((i + 1))
  done | sort -n | sed -n "$(( (runs + 1) / 2 ))p"
}

# bench_ratio A B: A / B with two decimals.
bench_ratio() {
  echo "scale=4; $1 / $2" | bc -l | xargs printf '%.2f'
}
