#!/bin/sh
# The benchmark suite (make bench): what the converter costs next to the
# ffmpeg program doing the same work, and next to the converter a user would
# otherwise pick (HandBrakeCLI), measured side by side in one run. It
# installs what it needs, builds the programs it runs, makes its own inputs,
# runs the commands of each measure in turn, round after round, and prints
# one table: the median of each side with its fastest and slowest run, the
# median of the rounds' ratios (the two sides of a round run back to back,
# taking turns at going first) or the value, its bound and pass or FAIL.
# Exits 1 when a value is beyond its bound, 2 when something could not run.
#
#   bench/suite.sh
#
# Settings (environment), smaller ones for a quick check of the script:
#   BUILD_DIR      build folder (build)
#   RUNS           rounds of every measure (5; fewer only for a quick check)
#   CLIP_SECONDS   length of the 720p H.264 + AAC and 480p MPEG-2 + AC-3 clips (60)
#   LONG_SECONDS   length of the long 480p clip (600)
#   FOUR_SECONDS   length of each of the four files converted at once (20)
#   FIT_SECONDS    length of the 720p clip that already fits the Android
#                  profile, whose streams ours copies (30)
#   PROBE_FILES    files probed (500)
#   NO_INSTALL=1   do not run scripts/install-deps
#   TMPDIR         where the scratch folder goes (/tmp); the window's home and
#                  output folder are in it, and its folder tree follows changes
#                  in the folders above them, so a busy TMPDIR shows in measure 6
set -eu
cd "$(dirname "$0")/.."
. bench/bench_lib.sh

build=${BUILD_DIR:-build}
runs=${RUNS:-5}
clip_seconds=${CLIP_SECONDS:-60}
long_seconds=${LONG_SECONDS:-600}
four_seconds=${FOUR_SECONDS:-20}
fit_seconds=${FIT_SECONDS:-30}
probe_files=${PROBE_FILES:-500}

[ "${NO_INSTALL:-0}" = 1 ] || scripts/install-deps handbrake-cli
bench_need ffmpeg hyperfine bc jq /usr/bin/time
cmake --build "$build" --target vaskconverter-cli probe_bench window_start_bench window_latency_bench >/dev/null
cli=$(bench_cli "$build")
bin=$(cd "$build/bin" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/vask-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM
mkdir "$work/out" "$work/window-out"

echo "making the inputs" >&2
clip="$work/720p.mp4"
bench_clip "$clip" "$clip_seconds"
dvd="$work/480p.mpg"
bench_clip_480p "$dvd" "$clip_seconds"
long="$work/480p-long.mpg"
bench_clip_480p "$long" "$long_seconds"
bench_clip_480p "$work/four1.mpg" "$four_seconds"
for i in 2 3 4; do cp "$work/four1.mpg" "$work/four$i.mpg"; done
four="$work/four1.mpg $work/four2.mpg $work/four3.mpg $work/four4.mpg"
# A clip the Android profile already allows as it is: 1280x720 at 30 fps,
# H.264 Main level 3.1 at 1500 kb/s, stereo AAC-LC at 44.1 kHz.
fit="$work/720p-fit.mp4"
fit_rate=30
ffmpeg -v error -nostdin -y -f lavfi -i "testsrc2=size=1280x720:rate=$fit_rate:duration=$fit_seconds" \
  -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=$fit_seconds" -ac 2 \
  -c:v libx264 -preset veryfast -profile:v main -level 3.1 -b:v 1500k -pix_fmt yuv420p \
  -c:a aac -b:a 128k -shortest "$fit"

# The Android profile (data/profile/15-android-phone.pf) in ffmpeg's option
# names, the encoder threads left to ffmpeg: ffmpeg_android INPUT OUTPUT. Its
# rate is a ceiling (-fpsmax): the 720p clip keeps its own, as with ours.
ffmpeg_android() {
  echo "ffmpeg -v error -nostdin -y -i '$1' -c:v libx264 -b:v 2000k -fpsmax 30 -s 1280x720 -c:a aac -b:a 160k" \
       "-ar 44100 -ac 2 -strict experimental -profile:v main -level 31 -preset veryfast -pix_fmt yuv420p" \
       "-movflags +faststart '$2'"
}
ours_android="'$cli' -p 15-android-phone.pf -o '$work/out'"
clean="rm -rf '$work/out'/* '$work'/theirs*"

# 1, 4 and 7: one file to the Android profile; our peak memory on the
# 60-second and the 10-minute 480p clip (at a small picture size, so that
# the long runs take minutes, not hours: the length is what differs).
peer=0
command -v HandBrakeCLI >/dev/null && peer=1
round=0
while [ "$round" -lt "$runs" ]; do
  round=$((round + 1))
  echo "one file, round $round of $runs" >&2
  sh -c "$clean"
  [ $((round % 2)) = 1 ] || bench_time ffmpeg "$(ffmpeg_android "$clip" "$work/theirs.mp4")"
  bench_time ours "$ours_android '$clip'"
  [ $((round % 2)) = 0 ] || bench_time ffmpeg "$(ffmpeg_android "$clip" "$work/theirs.mp4")"
  [ "$peer" = 0 ] || bench_time peer "HandBrakeCLI -i '$clip' -o '$work/theirs-peer.mp4' --preset 'Android 720p30'"
  sh -c "$clean"
  bench_time short "$ours_android --set size=320x240 '$dvd'"
  bench_time long "$ours_android --set size=320x240 '$long'"
done

# ssim_of OUTPUT [SOURCE RATE]: the SSIM of a conversion against its source
# (the 720p clip unless given), both at 1280x720 and the source's frame rate
# RATE (the clip's unless given).
ssim_of() {
  to_clip="scale=1280:720:flags=bicubic,fps=${3:-$bench_clip_rate},setpts=PTS-STARTPTS"
  ffmpeg -nostdin -i "$1" -i "${2:-$clip}" -lavfi "[0:v]$to_clip[a];[1:v]$to_clip[b];[a][b]ssim" -f null - 2>&1 |
    sed -n 's/.*SSIM .* All:\([0-9.]*\).*/\1/p' | tail -n 1
}
sh -c "$clean"
"$cli" -p 15-android-phone.pf -o "$work/out" "$clip" >/dev/null
ours_ssim=$(ssim_of "$work/out/720p.mp4")
# The same at the clip's own frame rate: the encoder's share of the picture
# loss, without the profile's change of frame rate.
sh -c "$clean"
"$cli" -p 15-android-phone.pf --set "framerate=$bench_clip_rate" -o "$work/out" "$clip" >/dev/null
same_rate_ssim=$(ssim_of "$work/out/720p.mp4")
if [ "$peer" = 1 ]; then
  HandBrakeCLI -i "$clip" -o "$work/theirs-peer.mp4" --preset 'Android 720p30' >/dev/null 2>&1
  peer_ssim=$(ssim_of "$work/theirs-peer.mp4")
fi

# 8: the clip that already fits the Android profile, which ours writes with
# both streams copied, against HandBrake re-encoding it; then the SSIM of the
# last round's two outputs against the clip. Every round's result line of
# ours must tell that both streams were copied.
fit_copied=1
if [ "$peer" = 1 ]; then
  fit_peer="HandBrakeCLI -i '$fit' -o '$work/theirs-fit.mp4' --preset 'Android 720p30'"
  round=0
  while [ "$round" -lt "$runs" ]; do
    round=$((round + 1))
    echo "a file that fits the device, round $round of $runs" >&2
    sh -c "$clean"
    [ $((round % 2)) = 1 ] || bench_time fit-peer "$fit_peer"
    bench_time fit-ours "$ours_android '$fit'"
    grep -q 'done: .*; video copied, audio copied)' "$work/fit-ours.log" || fit_copied=0
    [ $((round % 2)) = 0 ] || bench_time fit-peer "$fit_peer"
  done
  fit_ours_ssim=$(ssim_of "$work/out/720p-fit.mp4" "$fit" "$fit_rate")
  fit_peer_ssim=$(ssim_of "$work/theirs-fit.mp4" "$fit" "$fit_rate")
  if [ -z "$fit_ours_ssim" ] || [ -z "$fit_peer_ssim" ]; then
    echo "no SSIM of the outputs of the clip that fits the device" >&2
    exit 2
  fi
fi

# 2: stream copy MP4 -> MKV, after one unmeasured round.
copy_ours="'$cli' --raw -i '$clip' --opt vcodec=copy --opt acodec=copy -o '$work/out/copy.mkv'"
copy_theirs="ffmpeg -v error -nostdin -y -i '$clip' -c copy '$work/theirs.mkv'"
round=0
while [ "$round" -le "$runs" ]; do
  echo "stream copy, round $round of $runs" >&2
  sh -c "$clean"
  [ $((round % 2)) = 1 ] || bench_time copy-ffmpeg "$copy_theirs"
  bench_time copy-ours "$copy_ours"
  [ $((round % 2)) = 0 ] || bench_time copy-ffmpeg "$copy_theirs"
  [ "$round" -gt 0 ] || rm -f "$work"/copy-*.wall "$work"/copy-*.peak
  round=$((round + 1))
done

# 3: four files at once through the host (its default -j) against four
# ffmpeg processes at once and one after another.
parallel="" sequential=""
i=0
for input in $four; do
  i=$((i + 1))
  parallel="$parallel$(ffmpeg_android "$input" "$work/theirs$i.mp4") & "
  sequential="$sequential$(ffmpeg_android "$input" "$work/theirs$i.mp4"); "
done
round=0
while [ "$round" -lt "$runs" ]; do
  round=$((round + 1))
  echo "four files, round $round of $runs" >&2
  sh -c "$clean"
  bench_time four-ours "$ours_android $four"
  sh -c "$clean"
  bench_time four-parallel "${parallel}wait"
  sh -c "$clean"
  bench_time four-sequential "$sequential"
done

# 5: probing, and the start of the window. 6: the window converting the four
# files. Both windows run offscreen with a home folder of their own.
echo "probing and the window" >&2
probe=$("$bin/probe_bench" tests/fixtures/clip.mp4 "$probe_files" "$runs")
probe_stats=$(echo "$probe" | sed -n 's/.*, \([0-9.]*\) ms per file.*min \([0-9.]*\), max \([0-9.]*\).*/\1 \2 \3/p')
probe_cpu=$(echo "$probe" | sed -n 's/.*CPU \([0-9.]*\) ms per file.*/\1/p')
mkdir -p "$work/home/.config/VaskXConverter"
printf '[setting]\nfolder=%s\ndisplayHelpDialog=0\ndisplayHelpItunes=0\n' "$work/window-out" \
  >"$work/home/.config/VaskXConverter/config.ini"
export HOME="$work/home" QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/home"
chmod 700 "$work/home"
hyperfine --warmup 1 --runs "$runs" --export-json "$work/start.json" "'$bin/window_start_bench'" >&2
start_stats=$(jq -r '.results[0] | "\(.median) \(.min) \(.max)"' "$work/start.json")
start_cpu=$(jq -r '.results[0] | .user + .system' "$work/start.json")
round=0
while [ "$round" -lt "$runs" ]; do
  round=$((round + 1))
  echo "window converting four files, round $round of $runs" >&2
  rm -rf "$work/window-out"/*
  # shellcheck disable=SC2086
  "$bin/window_latency_bench" "Android phone" $four 2>"$work/window.log" >"$work/gaps" ||
    { cat "$work/window.log" >&2; exit 2; }
  cut -d ' ' -f 1 "$work/gaps" >>"$work/gaps.busy"
  cut -d ' ' -f 2 "$work/gaps" >>"$work/gaps.wall"
done

# The table.
failed=0
# verdict VALUE OPERATOR BOUND: pass when "VALUE OPERATOR BOUND" holds.
verdict() {
  if [ "$(echo "$1 $2 $3" | bc -l)" = 1 ]; then echo pass; else echo FAIL; fi
}
# cell NAME KIND FORMAT UNIT [DIVISOR]: "MEDIAN UNIT (MIN-MAX)" of the numbers
# in $work/NAME.KIND, each divided by DIVISOR.
cell() {
  set -- $(awk -v d="${5:-1}" '{ print $1 / d }' "$work/$1.$2" >"$work/cell" && bench_stats "$work/cell") "$3" "$4"
  printf "$4 %s ($4-$4)" "$1" "$5" "$2" "$3"
}
# row MEASURE OURS REFERENCE VALUE BOUND RESULT: a line of the table; a
# FAIL makes the exit status 1.
row() {
  printf '%-48s %-24s %-24s %-8s %-9s %s\n' "$@"
  [ "$6" != FAIL ] || failed=1
}
# ratio_row MEASURE OURS THEIRS KIND BOUND UNIT FORMAT [DIVISOR]: the median
# of the rounds' ratios, at most BOUND.
ratio_row() {
  ratio=$(bench_paired_ratio "$work/$2.$4" "$work/$3.$4")
  row "$1" "$(cell "$2" "$4" "$7" "$6" "${8:-1}")" "$(cell "$3" "$4" "$7" "$6" "${8:-1}")" "$ratio" "<= $5" \
    "$(verdict "$ratio" '<=' "$5")"
}
# info_row MEASURE OURS THEIRS: the ratio of the medians of the CPU times,
# without a bound (the wall time is the measure; this one shows how much of
# it is work, which a loaded machine does not change much).
info_row() {
  row "$1" "$(cell "$2" cpu %.2f s)" "$(cell "$3" cpu %.2f s)" \
    "$(bench_ratio "$(bench_median "$work/$2.cpu")" "$(bench_median "$work/$3.cpu")")" "" ""
}

# The better of the two ffmpeg arrangements of four files.
better=four-parallel
better_name="4 x ffmpeg at once"
if [ "$(echo "$(bench_median "$work/four-sequential.wall") < $(bench_median "$work/four-parallel.wall")" | bc -l)" = 1 ]
then
  better=four-sequential
  better_name="4 x ffmpeg in turn"
fi

echo
echo "cores: $(nproc); load average at the end: $(cut -d ' ' -f 1-3 /proc/loadavg); $runs rounds; median (min-max)"
row measure ours reference value bound result
ratio_row "1 ${clip_seconds} s 720p to Android, time" ours ffmpeg wall 1.05 s %.2f
info_row "  (CPU time)" ours ffmpeg
ratio_row "2 stream copy MP4 to MKV, time" copy-ours copy-ffmpeg wall 1.2 s %.2f
ratio_row "3 four files at once, time ($better_name)" four-ours "$better" wall 1.0 s %.2f
info_row "  (CPU time)" four-ours "$better"
row "  (other arrangement)" "" "$(cell "$([ "$better" = four-parallel ] && echo four-sequential || echo four-parallel)" \
  wall %.2f s)" "" "" ""
ratio_row "4 peak memory of one task" ours ffmpeg peak 1.2 MiB %.0f 1024
ratio_row "4 peak memory, ${long_seconds} s vs ${clip_seconds} s input" long short peak 1.1 MiB %.0f 1024
set -- $probe_stats
row "5 probing ${probe_files} files, per file" "$(printf '%.3f ms (%.3f-%.3f)' "$1" "$2" "$3")" "" "$1" "< 2" \
  "$(verdict "$1" '<' 2)"
row "  (CPU time, mean)" "$(printf '%.3f ms' "$probe_cpu")" "" "" "" ""
set -- $start_stats
row "5 start to window shown" "$(printf '%.3f s (%.3f-%.3f)' "$1" "$2" "$3")" "" "$(printf %.3f "$1")" "< 0.5" \
  "$(verdict "$1" '<' 0.5)"
row "  (CPU time, mean)" "$(printf '%.3f s' "$start_cpu")" "" "" "" ""
busy=$(bench_median "$work/gaps.busy")
row "6 main thread busy between idle moments" "$(cell gaps busy %.1f ms)" "" "$busy" "< 50" "$(verdict "$busy" '<' 50)"
row "  (longest wall gap, waits for a core too)" "$(cell gaps wall %.1f ms)" "" "" "" ""
if [ "$peer" = 1 ]; then
  ratio_row "7 720p Android vs HandBrake Android 720p30" ours peer wall 0.6 s %.2f
  info_row "  (CPU time)" ours peer
  difference=$(echo "$ours_ssim - $peer_ssim" | bc -l | xargs printf '%.4f')
  row "7 SSIM against the source" "$ours_ssim" "$peer_ssim" "$difference" ">= -0.005" \
    "$(verdict "$difference" '>=' -0.005)"
  row "  (ours at the clip's ${bench_clip_rate} fps)" "$same_rate_ssim" "" \
    "$(echo "$same_rate_ssim - $peer_ssim" | bc -l | xargs printf '%.4f')" "" ""
else
  row "7 HandBrakeCLI is not installed: skipped" "" "" "" "" ""
fi
if [ "$peer" = 1 ]; then
  # The time row fails too when ours converted a stream of the clip instead of
  # copying it, whatever the ratio.
  ratio=$(bench_paired_ratio "$work/fit-ours.wall" "$work/fit-peer.wall")
  result=$(verdict "$ratio" '<=' 0.05)
  name="8 ${fit_seconds} s 720p that fits Android vs HandBrake"
  [ "$fit_copied" = 1 ] || { name="$name (not copied)"; result=FAIL; }
  row "$name" "$(cell fit-ours wall %.2f s)" "$(cell fit-peer wall %.2f s)" "$ratio" "<= 0.05" "$result"
  info_row "  (CPU time)" fit-ours fit-peer
  difference=$(echo "$fit_ours_ssim - $fit_peer_ssim" | bc -l | xargs printf '%.4f')
  row "8 SSIM against the source" "$fit_ours_ssim" "$fit_peer_ssim" "$difference" ">= 0" \
    "$(verdict "$difference" '>=' 0)"
else
  row "8 HandBrakeCLI is not installed: skipped" "" "" "" "" ""
fi
exit "$failed"
