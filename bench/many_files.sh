#!/bin/sh
# A library of thousands of files through vaskconverter-cli: links to a few
# tiny clips, converted to the AVI profile two at a time. Prints how many
# files the program had open at most while converting (sampled from
# /proc), its peak memory against a 10-file run of the same kind, and the
# planning time per file (a dry run over the whole list).
#
#   bench/many_files.sh              # 10 000 files
#   FILES=2000 bench/many_files.sh
#
# Build first (vaskconverter-cli); run from the repository root. Bounds:
# open files of at most 2 tasks (each task holds its input and its output),
# peak memory within 1.2x of the 10-file run, planning under 5 ms a file.
# Exits 1 when a figure is beyond its bound, 2 when something could not run.
set -eu
. "$(dirname "$0")/bench_lib.sh"
bench_need ffmpeg bc /usr/bin/time

cli=$(bench_cli "${BUILD_DIR:-build}")
files=${FILES:-10000}
work=$(mktemp -d "${TMPDIR:-/tmp}/vask-many-XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

echo "making $files links to 3 tiny clips" >&2
for size in 160x120 176x144 128x96; do
  ffmpeg -v error -nostdin -y -f lavfi -i "testsrc2=size=$size:rate=10:duration=0.3" \
    -f lavfi -i "sine=sample_rate=22050:duration=0.3" -c:v mpeg4 -c:a mp2 "$work/clip-$size.avi"
done
mkdir "$work/in"
i=0
set -- "$work"/clip-*.avi
while [ "$i" -lt "$files" ]; do
  eval "clip=\${$((i % 3 + 1))}"
  ln -s "$clip" "$work/in/$(printf 'file%05d.avi' "$i")"
  i=$((i + 1))
done
find "$work/in" -name '*.avi' | sort > "$work/list-all"
head -n 10 "$work/list-all" > "$work/list-10"

# run LIST OUTDIR: converts the list two at a time; prints "PEAK_KIB MAX_OPEN".
run() {
  /usr/bin/time -f '%M' -o "$work/peak" "$cli" -p 01-avi-player.pf -o "$2" -j 2 -q \
    --files-from "$1" >/dev/null &
  sleep 0.2
  pid=$(pgrep -n -f "vaskconverter-cli -p 01-avi-player.pf -o $2") || pid=
  most=0
  while [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; do
    # Media files only: not the program's libraries, its pipes or the file
    # it inherits from /usr/bin/time.
    names=$(ls -l "/proc/$pid/fd" 2>/dev/null | grep -oE "$work/(clip-|in/|out-)[^ ]*" || true)
    open=$(printf '%s' "$names" | grep -c . || true)
    if [ "$open" -gt "$most" ]; then
      most=$open
      printf '%s\n' "$names" > "$work/open-at-most"
    fi
    sleep 0.05
  done
  wait
  echo "$(cat "$work/peak") $most"
}

start=$(date +%s.%N)
"$cli" -p 01-avi-player.pf -o "$work/plan" -q --dry-run --files-from "$work/list-all" >/dev/null
planned=$(echo "($(date +%s.%N) - $start) * 1000 / $files" | bc -l)

echo "converting 10 files" >&2
set -- $(run "$work/list-10" "$work/out-10")
small_peak=$1
echo "converting $files files" >&2
set -- $(run "$work/list-all" "$work/out-all")
big_peak=$1
most_open=$2
converted=$(find "$work/out-all" -name '*.avi' | wc -l)

ratio=$(echo "$big_peak / $small_peak" | bc -l)
printf '%-44s %12s %8s %s\n' figure value bound result
verdict() { if [ "$(echo "$1" | bc -l)" = 1 ]; then echo pass; else echo FAIL; failed=1; fi; }
failed=0
printf '%-44s %12s %8s %s\n' "files converted" "$converted" "$files" "$(verdict "$converted == $files")"
printf '%-44s %12s %8s %s\n' "media files open at most (2 tasks)" "$most_open" "<= 4" "$(verdict "$most_open <= 4")"
sed "s|$work/|  open: |" "$work/open-at-most" >&2
printf '%-44s %12s %8s %s\n' "peak memory, $files files (KiB)" "$big_peak" "" ""
printf '%-44s %12s %8s %s\n' "peak memory, 10 files (KiB)" "$small_peak" "" ""
printf '%-44s %12.2f %8s %s\n' "peak memory ratio" "$ratio" "<= 1.2" "$(verdict "$ratio <= 1.2")"
printf '%-44s %12.3f %8s %s\n' "planning time per file (ms)" "$planned" "< 5" "$(verdict "$planned < 5")"
exit "$failed"
