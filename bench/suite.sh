#!/bin/sh
# The benchmark suite (make bench): what the converter costs next to the
# ffmpeg program doing the same work, and next to the converter a user would
# otherwise pick (HandBrakeCLI), measured side by side in one run. It
# installs what it needs, builds the programs it runs, makes its own inputs,
# runs the commands of each measure in turn, round after round, and prints
# one table: the median of each side with its fastest and slowest run, the
# median of the rounds' ratios (the two sides of a round run back to back,
# taking turns at going first) or the value, its bound and pass or FAIL.
#
# The same work: each reference is built from our plan for its input (the
# --dry-run of our command): the picture size, frame rate, codecs, bit
# rates and stream copies ours chose (bench/bench_lib.sh); the plan and the
# commands go to standard error, and after the first round the streams of
# each reference's output are compared with ours. Every run starts from an
# empty output folder of its own and has a time limit.
#
# Exits 1 when a value is beyond its bound, 2 when something could not run:
# a run that failed, outlived its limit, wrote other than its outputs or did
# other work than ours leaves its measure's later rounds out, the table
# says NOT RUN there and the failures follow it.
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
#   LIMIT_FACTOR   a run's time limit is a minute and this many times the
#                  length of the media it converts (10)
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

[ "${NO_INSTALL:-0}" = 1 ] || scripts/install-deps handbrake-cli jq
bench_need ffmpeg ffprobe hyperfine bc jq timeout /usr/bin/time
cmake --build "$build" --target vaskconverter-cli probe_bench window_start_bench window_latency_bench >/dev/null
cli=$(bench_cli "$build")
bin=$(cd "$build/bin" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/vask-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

echo "making the inputs" >&2
clip="$work/720p.mp4"
dvd="$work/480p.mpg"
long="$work/480p-long.mpg"
{ bench_clip "$clip" "$clip_seconds" && bench_clip_480p "$dvd" "$clip_seconds" &&
  bench_clip_480p "$long" "$long_seconds" && bench_clip_480p "$work/four1.mpg" "$four_seconds"; } ||
  { echo "the inputs could not be made" >&2; exit 2; }
for i in 2 3 4; do cp "$work/four1.mpg" "$work/four$i.mpg"; done
four="$work/four1.mpg $work/four2.mpg $work/four3.mpg $work/four4.mpg"
# A clip the Android profile already allows as it is: 1280x720 at 30 fps,
# H.264 Main level 3.1 at 1500 kb/s, stereo AAC-LC at 44.1 kHz.
fit="$work/720p-fit.mp4"
fit_rate=30
timeout "$(bench_limit "$fit_seconds")" ffmpeg -v error -nostdin -y \
  -f lavfi -i "testsrc2=size=1280x720:rate=$fit_rate:duration=$fit_seconds" \
  -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=$fit_seconds" -ac 2 \
  -c:v libx264 -preset veryfast -profile:v main -level 3.1 -b:v 1500k -pix_fmt yuv420p \
  -c:a aac -b:a 128k -shortest "$fit" || { echo "the inputs could not be made" >&2; exit 2; }

# ours NAME: our command to the Android profile, writing into $work/out-NAME
# (bench_time empties it before each run); options and inputs follow.
ours() {
  echo "'$cli' -p 15-android-phone.pf -o '$work/out-$1'"
}
# plan NAME INPUT: our plan for INPUT into $work/plan-NAME, with its
# decisions on standard error.
plan() {
  bench_plan "$work/plan-$1" "$(ours plan) '$2'"
}
# same_work NAME OURS FILE: after a round, the output FILE of the run NAME
# against the same file of the run OURS (bench_same_work), when both ran.
same_work() {
  bench_failed "$1" || bench_failed "$2" || bench_same_work "$1" "$work/out-$2/$3" "$work/out-$1/$3"
}
# round_of ROUND: the round's name in the failures ($bench_round).
round_of() {
  bench_round="$1 of $runs"
  echo "$bench_measure, round $bench_round" >&2
}

peer=0
command -v HandBrakeCLI >/dev/null && peer=1
peer_preset='Android 720p30'

# 1, 4 and 7: one file to the Android profile; our peak memory on the
# 60-second and the 10-minute 480p clip (at a small picture size, so that
# the long runs take minutes, not hours: the length is what differs).
bench_measure="measures 1, 4 and 7 (one file)"
plan one "$clip"
one_ffmpeg=$(bench_plan_ffmpeg "$work/plan-one" "$work/out-ffmpeg")
one_peer=$(bench_plan_handbrake "$work/plan-one" "$work/out-peer" "$peer_preset")
echo "  ffmpeg: $one_ffmpeg" >&2
[ "$peer" = 0 ] || echo "  HandBrakeCLI: $one_peer" >&2
one_limit=$(bench_limit "$clip_seconds")
round=0
while [ "$round" -lt "$runs" ]; do
  round=$((round + 1))
  round_of "$round"
  [ $((round % 2)) = 1 ] || bench_time ffmpeg "$one_limit" "$one_ffmpeg"
  bench_time ours "$one_limit" "$(ours ours) '$clip'"
  [ $((round % 2)) = 0 ] || bench_time ffmpeg "$one_limit" "$one_ffmpeg"
  [ "$peer" = 0 ] || bench_time peer "$one_limit" "$one_peer"
  bench_time short "$one_limit" "$(ours short) --set size=320x240 '$dvd'"
  bench_time long "$(bench_limit "$long_seconds")" "$(ours long) --set size=320x240 '$long'"
  [ "$round" != 1 ] || { same_work ffmpeg ours 720p.mp4; [ "$peer" = 0 ] || same_work peer ours 720p.mp4; }
done

# ssim_of OUTPUT [SOURCE RATE]: the SSIM of a conversion against its source
# (the 720p clip unless given), both at 1280x720 and the source's frame rate
# RATE (the clip's unless given); nothing when OUTPUT is missing.
ssim_of() {
  [ -s "$1" ] || return 0
  to_clip="scale=1280:720:flags=bicubic,fps=${3:-$bench_clip_rate},setpts=PTS-STARTPTS"
  timeout "$(bench_limit "$clip_seconds")" ffmpeg -nostdin -i "$1" -i "${2:-$clip}" \
    -lavfi "[0:v]$to_clip[a];[1:v]$to_clip[b];[a][b]ssim" -f null - 2>&1 |
    sed -n 's/.*SSIM .* All:\([0-9.]*\).*/\1/p' | tail -n 1
}
# The outputs of the last round.
ours_ssim=$(ssim_of "$work/out-ours/720p.mp4")
peer_ssim=""
[ "$peer" = 0 ] || peer_ssim=$(ssim_of "$work/out-peer/720p.mp4")
# The same at the clip's own frame rate: the encoder's share of the picture
# loss, without a change of frame rate; the profile's rate is a ceiling
# above the clip's, so that is the conversion above unless the plan chose
# another rate.
same_rate_ssim=$ours_ssim
if [ "$(bench_plan_value "$work/plan-one" output.FrameRate)" != "$bench_clip_rate" ]; then
  bench_round="once"
  bench_time same-rate "$one_limit" "$(ours same-rate) --set framerate=$bench_clip_rate '$clip'"
  same_rate_ssim=$(ssim_of "$work/out-same-rate/720p.mp4")
fi

# 8: the clip that already fits the Android profile, which ours writes with
# both streams copied, against HandBrake re-encoding it; then the SSIM of the
# last round's two outputs against the clip. Every round's result line of
# ours must tell that both streams were copied.
fit_copied=1
if [ "$peer" = 1 ]; then
  bench_measure="measure 8 (a file that fits the device)"
  plan fit "$fit"
  fit_peer=$(bench_plan_handbrake "$work/plan-fit" "$work/out-fit-peer" "$peer_preset")
  echo "  HandBrakeCLI: $fit_peer" >&2
  fit_limit=$(bench_limit "$fit_seconds")
  round=0
  while [ "$round" -lt "$runs" ]; do
    round=$((round + 1))
    round_of "$round"
    [ $((round % 2)) = 1 ] || bench_time fit-peer "$fit_limit" "$fit_peer"
    bench_time fit-ours "$fit_limit" "$(ours fit-ours) '$fit'"
    bench_failed fit-ours || grep -q 'done: .*; video copied, audio copied)' "$work/fit-ours.log" || fit_copied=0
    [ $((round % 2)) = 0 ] || bench_time fit-peer "$fit_limit" "$fit_peer"
    [ "$round" != 1 ] || same_work fit-peer fit-ours 720p-fit.mp4
  done
  fit_ours_ssim=$(ssim_of "$work/out-fit-ours/720p-fit.mp4" "$fit" "$fit_rate")
  fit_peer_ssim=$(ssim_of "$work/out-fit-peer/720p-fit.mp4" "$fit" "$fit_rate")
fi

# 2: stream copy MP4 -> MKV, after one unmeasured round.
bench_measure="measure 2 (stream copy)"
copy_ours="'$cli' --raw -i '$clip' --opt vcodec=copy --opt acodec=copy -o '$work/out-copy-ours/copy.mkv'"
copy_theirs="ffmpeg -v error -nostdin -y -i '$clip' -c copy '$work/out-copy-ffmpeg/copy.mkv'"
round=0
while [ "$round" -le "$runs" ]; do
  round_of "$round"
  [ $((round % 2)) = 1 ] || bench_time copy-ffmpeg "$one_limit" "$copy_theirs"
  bench_time copy-ours "$one_limit" "$copy_ours"
  [ $((round % 2)) = 0 ] || bench_time copy-ffmpeg "$one_limit" "$copy_theirs"
  if [ "$round" = 0 ]; then
    rm -f "$work"/copy-*.wall "$work"/copy-*.cpu "$work"/copy-*.peak
    same_work copy-ffmpeg copy-ours copy.mkv
  fi
  round=$((round + 1))
done

# 9: the clip with a SubRip file beside it (a cue every two seconds), burned
# into the picture (--subs all --burn: the plan picks film.srt up, whatever
# the locale's languages) against ffmpeg doing
# the plan's work with the subtitles filter after its scaling. Needs the
# command-line host's --burn; skipped without it.
burn=0
if "$cli" --help 2>&1 | grep -q -- '--burn'; then
  burn=1
  bench_measure="measure 9 (burning subtitles in)"
  mkdir -p "$work/burn"
  burn_film="$work/burn/film.mp4"
  cp "$clip" "$burn_film"
  awk -v n="$((clip_seconds / 2))" 'BEGIN {
    for (i = 0; i < n; i++)
      printf "%d\n00:%02d:%02d,000 --> 00:%02d:%02d,500\nCue number %d, a line of text\n\n",
        i + 1, (2 * i) / 60, (2 * i) % 60, (2 * i + 1) / 60, (2 * i + 1) % 60, i + 1
  }' >"$work/burn/film.srt"
  bench_plan "$work/plan-burn" "$(ours plan-burn) --subs all --burn '$burn_film'"
  # The folder's name is mktemp's letters and digits: no escaping needed.
  burn_ffmpeg=$(bench_plan_ffmpeg "$work/plan-burn" "$work/out-burn-ffmpeg" "subtitles=filename=$work/burn/film.srt")
  echo "  ffmpeg: $burn_ffmpeg" >&2
  round=0
  while [ "$round" -lt "$runs" ]; do
    round=$((round + 1))
    round_of "$round"
    [ $((round % 2)) = 1 ] || bench_time burn-ffmpeg "$one_limit" "$burn_ffmpeg"
    bench_time burn-ours "$one_limit" "$(ours burn-ours) --subs all --burn '$burn_film'"
    [ $((round % 2)) = 0 ] || bench_time burn-ffmpeg "$one_limit" "$burn_ffmpeg"
    [ "$round" != 1 ] || same_work burn-ffmpeg burn-ours film.mp4
  done
fi

# 3: four files at once through the host (its default -j) against four
# ffmpeg processes at once and one after another, each doing the work of
# our plan for its file.
bench_measure="measure 3 (four files at once)"
parallel="" sequential="" waits=""
i=0
for input in $four; do
  i=$((i + 1))
  plan "four$i" "$input"
  parallel="$parallel$(bench_plan_ffmpeg "$work/plan-four$i" "$work/out-four-parallel") & p$i=\$!; "
  waits="$waits \$p$i"
  sequential="$sequential$(bench_plan_ffmpeg "$work/plan-four$i" "$work/out-four-sequential") && "
done
parallel="${parallel}status=0; for p in$waits; do wait \$p || status=1; done; exit \$status"
sequential="${sequential}true"
echo "  ffmpeg at once: $parallel" >&2
echo "  ffmpeg in turn: $sequential" >&2
four_limit=$(bench_limit $((4 * four_seconds)))
round=0
while [ "$round" -lt "$runs" ]; do
  round=$((round + 1))
  round_of "$round"
  bench_time four-ours "$four_limit" "$(ours four-ours) $four" 4
  bench_time four-parallel "$four_limit" "$parallel" 4
  bench_time four-sequential "$four_limit" "$sequential" 4
  [ "$round" != 1 ] || { same_work four-parallel four-ours four1.mp4; same_work four-sequential four-ours four4.mp4; }
done

# 5: probing, and the start of the window. 6: the window converting the four
# files. Both windows run offscreen with a home folder of their own, whose
# configuration (in the folder the program reads: Vask, the product's tag,
# Converter) names the output folder and turns off the start-up prompts.
bench_measure="measure 5 (probing)"
bench_round="all $runs rounds"
echo "probing and the window" >&2
probe=$(timeout "$(bench_limit $((probe_files * runs / 10)))" "$bin/probe_bench" tests/fixtures/clip.mp4 \
  "$probe_files" "$runs") || bench_fail probe "probe_bench failed or outlived its limit"
probe_stats=$(echo "$probe" | sed -n 's/.*, \([0-9.]*\) ms per file.*min \([0-9.]*\), max \([0-9.]*\).*/\1 \2 \3/p')
probe_cpu=$(echo "$probe" | sed -n 's/.*CPU \([0-9.]*\) ms per file.*/\1/p')
[ -n "$probe_stats" ] || bench_failed probe || bench_fail probe "no figures from probe_bench: $probe"
tag=$(sed -n 's/^productTag=//p' "$bin/product.ini" | tr -d '\r')
config="$work/home/.config/Vask${tag}Converter"
mkdir -p "$config"
printf '[setting]\nfolder=%s\ndisplayHelpDialog=0\ndisplayHelpItunes=0\n' "$work/window-out" >"$config/config.ini"
export HOME="$work/home" QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/home" \
  XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" XDG_CACHE_HOME="$work/home/.cache"
chmod 700 "$work/home"
bench_measure="measure 5 (start of the window)"
timeout "$(bench_limit $((2 * runs + 2)))" \
  hyperfine --warmup 1 --runs "$runs" --export-json "$work/start.json" "'$bin/window_start_bench'" >&2 ||
  bench_fail start "window_start_bench failed or outlived its limit"
if ! bench_failed start; then
  start_stats=$(jq -r '.results[0] | "\(.median) \(.min) \(.max)"' "$work/start.json")
  start_cpu=$(jq -r '.results[0] | .user + .system' "$work/start.json")
fi
bench_measure="measure 6 (the window converting four files)"
round=0
while [ "$round" -lt "$runs" ]; do
  round=$((round + 1))
  round_of "$round"
  rm -rf "$work/window-out"
  mkdir "$work/window-out"
  status=0
  # shellcheck disable=SC2086
  timeout -k 10 "$four_limit" "$bin/window_latency_bench" "Android phone" $four 2>"$work/window.log" \
    >"$work/gaps" || status=$?
  if [ "$status" = 124 ] || [ "$status" = 137 ]; then
    bench_fail gaps "no end within $four_limit s: stopped"
  elif [ "$status" != 0 ]; then
    bench_fail gaps "window_latency_bench failed with status $status"
  elif [ "$(find "$work/window-out" -type f -size +0 | wc -l)" != 4 ]; then
    outputs=$(find "$work/window-out" "$work/home" -type f -name '*.mp4' | paste -sd ' ' -)
    bench_fail gaps "the outputs are not the four files in $work/window-out; there and in the home: $outputs"
  else
    cut -d ' ' -f 1 "$work/gaps" >>"$work/gaps.busy"
    cut -d ' ' -f 2 "$work/gaps" >>"$work/gaps.wall"
    continue
  fi
  tail -n 20 "$work/window.log" >&2
  break
done

# The table.
failed=0
not_run=0
# verdict VALUE OPERATOR BOUND: pass when "VALUE OPERATOR BOUND" holds.
verdict() {
  if [ "$(echo "$1 $2 $3" | bc -l)" = 1 ]; then echo pass; else echo FAIL; fi
}
# cell NAME KIND FORMAT UNIT [DIVISOR]: "MEDIAN UNIT (MIN-MAX)" of the numbers
# in $work/NAME.KIND, each divided by DIVISOR; "not run" when a run of NAME
# failed.
cell() {
  if bench_failed "$1" || [ ! -s "$work/$1.$2" ]; then echo "not run"; return; fi
  set -- $(awk -v d="${5:-1}" '{ print $1 / d }' "$work/$1.$2" >"$work/cell" && bench_stats "$work/cell") "$3" "$4"
  printf "$4 %s ($4-$4)" "$1" "$5" "$2" "$3"
}
# ran NAME...: true when every NAME ran all its rounds.
ran() {
  for _name in "$@"; do
    ! bench_failed "$_name" && [ -s "$work/$_name.wall" ] || return 1
  done
}
# row MEASURE OURS REFERENCE VALUE BOUND RESULT: a line of the table; a
# FAIL makes the exit status 1, a NOT RUN 2.
row() {
  printf '%-48s %-24s %-24s %-8s %-9s %s\n' "$@"
  [ "$6" != FAIL ] || failed=1
  [ "$6" != "NOT RUN" ] || not_run=1
}
# not_run_row MEASURE OURS THEIRS BOUND: the line of a measure that could not
# run.
not_run_row() {
  row "$1" "$(cell "$2" wall %.2f s)" "$(cell "$3" wall %.2f s)" "" "$4" "NOT RUN"
}
# ratio_row MEASURE OURS THEIRS KIND BOUND UNIT FORMAT [DIVISOR]: the median
# of the rounds' ratios, at most BOUND.
ratio_row() {
  ran "$2" "$3" || { not_run_row "$1" "$2" "$3" "<= $5"; return 0; }
  ratio=$(bench_paired_ratio "$work/$2.$4" "$work/$3.$4")
  row "$1" "$(cell "$2" "$4" "$7" "$6" "${8:-1}")" "$(cell "$3" "$4" "$7" "$6" "${8:-1}")" "$ratio" "<= $5" \
    "$(verdict "$ratio" '<=' "$5")"
}
# info_row MEASURE OURS THEIRS: the ratio of the medians of the CPU times,
# without a bound (the wall time is the measure; this one shows how much of
# it is work, which a loaded machine does not change much).
info_row() {
  ran "$2" "$3" || return 0
  row "$1" "$(cell "$2" cpu %.2f s)" "$(cell "$3" cpu %.2f s)" \
    "$(bench_ratio "$(bench_median "$work/$2.cpu")" "$(bench_median "$work/$3.cpu")")" "" ""
}
# ssim_row MEASURE OURS THEIRS BOUND: the difference of two SSIMs, at least
# BOUND.
ssim_row() {
  if [ -z "$2" ] || [ -z "$3" ]; then
    row "$1" "${2:-not run}" "${3:-not run}" "" ">= $4" "NOT RUN"
    return 0
  fi
  difference=$(echo "$2 - $3" | bc -l | xargs printf '%.4f')
  row "$1" "$2" "$3" "$difference" ">= $4" "$(verdict "$difference" '>=' "$4")"
}

# The better of the two ffmpeg arrangements of four files (the one that ran
# when the other did not).
better=four-parallel
better_name="4 x ffmpeg at once"
if ! ran four-parallel ||
   { ran four-sequential &&
     [ "$(echo "$(bench_median "$work/four-sequential.wall") < $(bench_median "$work/four-parallel.wall")" |
          bc -l)" = 1 ]; }; then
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
other=four-parallel
[ "$better" = four-sequential ] || other=four-sequential
row "  (other arrangement)" "" "$(cell "$other" wall %.2f s)" "" "" ""
ratio_row "4 peak memory of one task" ours ffmpeg peak 1.2 MiB %.0f 1024
ratio_row "4 peak memory, ${long_seconds} s vs ${clip_seconds} s input" long short peak 1.1 MiB %.0f 1024
if bench_failed probe; then
  row "5 probing ${probe_files} files, per file" "not run" "" "" "< 2" "NOT RUN"
else
  set -- $probe_stats
  row "5 probing ${probe_files} files, per file" "$(printf '%.3f ms (%.3f-%.3f)' "$1" "$2" "$3")" "" "$1" "< 2" \
    "$(verdict "$1" '<' 2)"
  row "  (CPU time, mean)" "$(printf '%.3f ms' "$probe_cpu")" "" "" "" ""
fi
if bench_failed start; then
  row "5 start to window shown" "not run" "" "" "< 0.5" "NOT RUN"
else
  set -- $start_stats
  row "5 start to window shown" "$(printf '%.3f s (%.3f-%.3f)' "$1" "$2" "$3")" "" "$(printf %.3f "$1")" "< 0.5" \
    "$(verdict "$1" '<' 0.5)"
  row "  (CPU time, mean)" "$(printf '%.3f s' "$start_cpu")" "" "" "" ""
fi
if bench_failed gaps || [ ! -s "$work/gaps.busy" ]; then
  row "6 main thread busy between idle moments" "not run" "" "" "< 50" "NOT RUN"
else
  busy=$(bench_median "$work/gaps.busy")
  row "6 main thread busy between idle moments" "$(cell gaps busy %.1f ms)" "" "$busy" "< 50" \
    "$(verdict "$busy" '<' 50)"
  row "  (longest wall gap, waits for a core too)" "$(cell gaps wall %.1f ms)" "" "" "" ""
fi
if [ "$peer" = 1 ]; then
  ratio_row "7 720p Android vs HandBrake Android 720p30" ours peer wall 0.6 s %.2f
  info_row "  (CPU time)" ours peer
  ssim_row "7 SSIM against the source" "$ours_ssim" "$peer_ssim" -0.005
  if [ -n "$same_rate_ssim" ] && [ -n "$peer_ssim" ]; then
    row "  (ours at the clip's ${bench_clip_rate} fps)" "$same_rate_ssim" "" \
      "$(echo "$same_rate_ssim - $peer_ssim" | bc -l | xargs printf '%.4f')" "" ""
  fi
else
  row "7 HandBrakeCLI is not installed: skipped" "" "" "" "" ""
fi
if [ "$peer" = 1 ]; then
  # The time row fails too when ours converted a stream of the clip instead of
  # copying it, whatever the ratio.
  name="8 ${fit_seconds} s 720p that fits Android vs HandBrake"
  if ran fit-ours fit-peer; then
    ratio=$(bench_paired_ratio "$work/fit-ours.wall" "$work/fit-peer.wall")
    result=$(verdict "$ratio" '<=' 0.05)
    [ "$fit_copied" = 1 ] || { name="$name (not copied)"; result=FAIL; }
    row "$name" "$(cell fit-ours wall %.2f s)" "$(cell fit-peer wall %.2f s)" "$ratio" "<= 0.05" "$result"
    info_row "  (CPU time)" fit-ours fit-peer
  else
    not_run_row "$name" fit-ours fit-peer "<= 0.05"
  fi
  ssim_row "8 SSIM against the source" "$fit_ours_ssim" "$fit_peer_ssim" 0
else
  row "8 HandBrakeCLI is not installed: skipped" "" "" "" "" ""
fi
if [ "$burn" = 1 ]; then
  ratio_row "9 burning subtitles in, time" burn-ours burn-ffmpeg wall 1.10 s %.2f
  info_row "  (CPU time)" burn-ours burn-ffmpeg
else
  row "9 the command line has no --burn: skipped" "" "" "" "" ""
fi
if [ -s "$work/failures" ] || [ "$not_run" = 1 ]; then
  echo
  echo "could not run:"
  cat "$work/failures" 2>/dev/null || true
  exit 2
fi
exit "$failed"
