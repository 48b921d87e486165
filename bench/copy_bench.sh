#!/bin/sh
# Stream copy costs next to nothing: times a stream copy of a 60 s 720p H.264
# MP4 into MKV by vaskconverter-cli against the ffmpeg program doing the same
# (-c copy), median of 5 runs each, measured in the same run, and prints the
# ratio (the goal is at most 1.2).
#
#   bench/copy_bench.sh [BUILD_DIR]     (default: build)
#
# Needs ffmpeg, hyperfine and bc (scripts/install-deps has them).
set -eu

here=$(dirname "$0")
. "$here/bench_lib.sh"

cli=$(bench_cli "${1:-build}")
bench_need ffmpeg hyperfine bc
runs=${RUNS:-5}

work=$(mktemp -d "${TMPDIR:-/tmp}/vask-copy-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

clip="$work/clip-720p-60s.mp4"
bench_clip "$clip" 60

ours="'$cli' --raw -i '$clip' --opt vcodec=copy --opt acodec=copy -o '$work/ours.mkv' >/dev/null 2>&1"
theirs="ffmpeg -v error -nostdin -i '$clip' -c copy '$work/theirs.mkv'"

set -- $(bench_times "rm -f '$work/ours.mkv' '$work/theirs.mkv'" "$ours" "$theirs")
printf 'vaskconverter-cli: %.3f s   ffmpeg -c copy: %.3f s   ratio: %s (goal: at most 1.20)\n' \
  "$1" "$2" "$(bench_ratio "$1" "$2")"
