# Shared by the benchmark scripts (sourced, not run): the test clips, timed
# runs with their peak memory and time limit, the reference commands read
# from our plan, and the statistics of several runs.
# Callers set $work (a scratch folder removed on exit) and, for the
# messages of a failed run, $bench_measure and $bench_round.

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
  timeout "$(bench_limit "$2")" ffmpeg -v error -nostdin -y \
    -f lavfi -i "testsrc2=size=1280x720:rate=$bench_clip_rate:duration=$2" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$2" \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -b:a 128k -shortest "$1"
}

# bench_clip_480p PATH SECONDS: a 720x480 29.97 fps MPEG-2 program stream
# with stereo AC-3 sound, as a DVD holds it.
bench_clip_480p() {
  timeout "$(bench_limit "$2")" ffmpeg -v error -nostdin -y \
    -f lavfi -i "testsrc2=size=720x480:rate=30000/1001:duration=$2" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$2" -ac 2 \
    -c:v mpeg2video -b:v 6M -maxrate 9M -bufsize 1835k -g 15 -pix_fmt yuv420p -c:a ac3 -b:a 192k \
    -shortest -f vob "$1"
}

# bench_limit SECONDS: the time limit, in whole seconds, of a run that
# handles SECONDS of media: a minute and LIMIT_FACTOR (10) times the media's
# length, far beyond what a loaded machine needs.
bench_limit() {
  awk -v s="$1" -v f="${LIMIT_FACTOR:-10}" 'BEGIN { printf "%d\n", 60 + f * s + 0.999 }'
}

# bench_fail NAME MESSAGE: NAME could not be measured: tells it on standard
# error with the measure and round ($bench_measure, $bench_round), adds it
# to $work/failures and leaves NAME's later runs out (bench_failed).
bench_fail() {
  echo "$bench_measure, $1, round $bench_round: $2" | tee -a "$work/failures" >&2
  : >"$work/$1.failed"
}

# bench_failed NAME: true when a run of NAME failed.
bench_failed() {
  [ -e "$work/$1.failed" ]
}

# bench_time NAME LIMIT COMMAND [OUTPUTS]: runs the shell command line
# COMMAND once, in an empty output folder of its own ($work/out-NAME, which
# COMMAND writes its OUTPUTS (1) files into), and adds its wall time in
# seconds to $work/NAME.wall, its CPU time (user and system, all its
# processes) to $work/NAME.cpu and its peak resident memory (the largest of
# its processes) in KiB to $work/NAME.peak. A command still running after
# LIMIT seconds is stopped; that, a failing command or one that did not
# write OUTPUTS files of some size fails NAME (bench_fail), with the end of
# its output, and NAME's later runs are left out. Each run is also reported
# on standard error as it ends.
bench_time() {
  bench_failed "$1" && return 0
  rm -rf "$work/out-$1"
  mkdir "$work/out-$1"
  status=0
  start=$(date +%s%N)
  /usr/bin/time -f '%U %S %M' -o "$work/usage" timeout -k 10 "$2" sh -c "$3" </dev/null >"$work/$1.log" 2>&1 ||
    status=$?
  end=$(date +%s%N)
  wall=$(echo "($end - $start) / 1000000000" | bc -l)
  if [ "$status" = 124 ] || [ "$(echo "$wall >= $2" | bc -l)" = 1 ]; then
    bench_fail "$1" "no end within $2 s: stopped ($3)"
  elif [ "$status" != 0 ]; then
    bench_fail "$1" "failed with status $status: $3"
  elif [ "$(find "$work/out-$1" -type f -size +0 | wc -l)" != "${4:-1}" ]; then
    bench_fail "$1" "wrote $(find "$work/out-$1" -type f -size +0 | wc -l) files, not ${4:-1}, into $work/out-$1: $3"
  else
    echo "$wall" >>"$work/$1.wall"
    tail -n 1 "$work/usage" | awk '{ print $1 + $2 }' >>"$work/$1.cpu"
    tail -n 1 "$work/usage" | awk '{ print $3 }' >>"$work/$1.peak"
    printf '  %s: %.2f s, %s KiB\n' "$1" "$wall" "$(tail -n 1 "$work/$1.peak")" >&2
    return 0
  fi
  tail -n 20 "$work/$1.log" >&2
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

# The references do the work our plan chose for the same input, read from
# the --dry-run output of our command (cli/profile_run.cpp): for a task, its
# records as name=value lines ("output.FrameSize=1280x720"), then
# "picture: ..." (the picture's size and rate as the output has them,
# after a "→" where it changes) and a "video copied" or "video converted:
# why" line, and the same for audio, for each kind of stream the input has.

# bench_plan PLAN COMMAND: the plan of the shell command line COMMAND (ours,
# for one input) into the file PLAN; the plan's decisions on standard
# error. Exits 2 when it plans no conversion or holds an option the
# references cannot be given.
bench_plan() {
  if ! timeout 60 sh -c "$2 --dry-run" >"$1" 2>&1 || [ "$(grep -c '^task: ' "$1")" != 1 ]; then
    echo "$bench_measure: no plan of one conversion from $2 --dry-run:" >&2
    cat "$1" >&2
    exit 2
  fi
  for _option in $(bench_plan_options "$1" input.ExtOptions) $(bench_plan_options "$1" output.ExtOptions); do
    case ${_option%%=*} in
      threads | strict | movflags | profile | level | preset | tune | pix_fmt | color_primaries | color_trc | \
        colorspace | color_range) ;;
      *) echo "$bench_measure: the plan's option $_option has no counterpart here (bench/bench_lib.sh)" >&2
         exit 2 ;;
    esac
  done
  for _pair in video:VideoCodec audio:AudioCodec; do
    _way=$(bench_plan_way "$1" "${_pair%:*}")
    _record=$(bench_plan_value "$1" "output.${_pair#*:}")
    case $_way:$_record in
      copied:copy | converted:* | :*) [ "$_record" != copy ] || [ "$_way" != converted ] ;;
      *) false ;;
    esac || {
      echo "$bench_measure: the plan's ${_pair%:*} line and its codec record disagree:" >&2
      cat "$1" >&2
      exit 2
    }
  done
  if [ -n "$(bench_plan_way "$1" video)" ] && [ -z "$(bench_plan_picture "$1")" ]; then
    echo "$bench_measure: no picture size and rate in the plan's picture line:" >&2
    cat "$1" >&2
    exit 2
  fi
  echo "$bench_measure, plan of $(basename "$(bench_plan_value "$1" input.FileName)"): $(bench_plan_text "$1")" >&2
}

# bench_plan_value PLAN NAME: the value of the record NAME.
bench_plan_value() {
  sed -n "s/^$2=//p" "$1" | head -n 1
}

# bench_plan_options PLAN NAME: the options of the record NAME, one
# name=value a line.
bench_plan_options() {
  bench_plan_value "$1" "$2" | sed 's/<CRLF>/\n/g' | grep . || true
}

# bench_plan_way PLAN KIND: how the plan makes the KIND (video, audio)
# stream: copied, converted, or nothing when the input has none.
bench_plan_way() {
  sed -En "s/^$2 (copied|converted)(:.*)?$/\1/p" "$1" | head -n 1
}

# bench_plan_text PLAN: the plan's picture line and stream lines, on one line.
bench_plan_text() {
  grep -E '^(picture: |video |audio )' "$1" | paste -sd ';' - | sed 's/;/; /g'
}

# bench_plan_picture PLAN: "WIDTHxHEIGHT RATE" of the output's picture, as
# the picture line gives them (the rate in frames a second, as a decimal).
bench_plan_picture() {
  sed -n 's/^picture: //p' "$1" | sed 's/.*→ //' |
    sed -En 's/^([0-9]+x[0-9]+)[^0-9].* ([0-9.]+) fps.*/\1 \2/p' |
    head -n 1
}

# bench_plan_ffmpeg PLAN FOLDER [FILTER]: the ffmpeg command line that does the work
# of PLAN, writing the output of the same name into FOLDER: each stream
# copied where the plan copies it, else converted with the plan's codec,
# bit rate, picture size (a scale before the plan's filters), frame rate,
# sample rate and channels, with the plan's encoder and container options.
# The plan's thread counts are left out: ffmpeg picks its own. FILTER, when
# given, follows the plan's filters on a converted picture.
bench_plan_ffmpeg() {
  _video=$(bench_plan_way "$1" video)
  _cmd="ffmpeg -v error -nostdin -y"
  _format=$(bench_plan_value "$1" input.ForceFormat)
  [ -z "$_format" ] || _cmd="$_cmd -f $_format"
  _cmd="$_cmd -i '$(bench_plan_value "$1" input.FileName)'"
  case $_video in
    copied) _cmd="$_cmd -c:v copy" ;;
    converted)
      _cmd="$_cmd -c:v $(bench_plan_value "$1" output.VideoCodec)"
      _rate=$(bench_plan_value "$1" output.VideoBitrate)
      [ "$_rate" -le 0 ] || _cmd="$_cmd -b:v $_rate"
      _size=$(bench_plan_value "$1" output.FrameSize)
      _filters=$(bench_plan_value "$1" output.VideoFilters)
      [ -z "$_size" ] || _filters="scale=${_size%x*}:${_size#*x}${_filters:+,$_filters}"
      [ -z "${3:-}" ] || _filters="${_filters:+$_filters,}$3"
      [ -z "$_filters" ] || _cmd="$_cmd -vf '$_filters'"
      _fps=$(bench_plan_value "$1" output.FrameRate)
      [ -z "$_fps" ] || _cmd="$_cmd -r $_fps" ;;
    *) _cmd="$_cmd -vn" ;;
  esac
  case $(bench_plan_way "$1" audio) in
    copied) _cmd="$_cmd -c:a copy" ;;
    converted)
      _cmd="$_cmd -c:a $(bench_plan_value "$1" output.AudioCodec)"
      for _pair in b:a:AudioBitrate ar:AudioSampleRate ac:AudioChannels; do
        _value=$(bench_plan_value "$1" "output.${_pair##*:}")
        [ "$_value" -le 0 ] || _cmd="$_cmd -${_pair%:*} $_value"
      done ;;
    *) _cmd="$_cmd -an" ;;
  esac
  for _option in $(bench_plan_options "$1" output.ExtOptions); do
    case ${_option%%=*} in
      threads) ;;
      strict | movflags) _cmd="$_cmd -${_option%%=*} ${_option#*=}" ;;
      # The encoder's own options, for a picture that is converted.
      *) [ "$_video" != converted ] || _cmd="$_cmd -${_option%%=*}:v ${_option#*=}" ;;
    esac
  done
  echo "$_cmd '$2/$(basename "$(bench_plan_value "$1" output.FileName)")'"
}

# bench_plan_handbrake PLAN FOLDER PRESET: the HandBrakeCLI command line
# with the preset PRESET that gives the output of PLAN its picture size and
# frame rate, and copies or converts the sound as the plan does, writing
# the output of the same name into FOLDER. Where its options cannot follow
# the plan: it has no copy of a video stream (a picture the plan copies is
# converted, at its own size and rate), and the encoder's quality and speed
# stay the preset's (x264 at a constant quality), the peer's own choice,
# which the SSIM against the source weighs.
bench_plan_handbrake() {
  _input=$(bench_plan_value "$1" input.FileName)
  set -- "$1" "$2" "$3" $(bench_plan_picture "$1")
  # No cropping of edges it takes for black, square pixels, no box: the
  # picture is the plan's size; a constant rate: the plan's.
  _cmd="HandBrakeCLI -i '$_input' -o '$2/$(basename "$(bench_plan_value "$1" output.FileName)")' --preset '$3'"
  _cmd="$_cmd --crop 0:0:0:0 --non-anamorphic -w ${4%x*} -l ${4#*x} -r $5 --cfr"
  case $(bench_plan_way "$1" audio) in
    copied)
      _codec=$(ffprobe -v error -select_streams a:0 -show_entries stream=codec_name -of csv=p=0 "$_input")
      _cmd="$_cmd -E copy:$_codec" ;;
    converted)
      _channels=$(bench_plan_value "$1" output.AudioChannels)
      _mixdown=stereo
      [ "$_channels" != 1 ] || _mixdown=mono
      _cmd="$_cmd -E av_$(bench_plan_value "$1" output.AudioCodec) -6 $_mixdown"
      _cmd="$_cmd -B $(($(bench_plan_value "$1" output.AudioBitrate) / 1000))"
      _khz=$(echo "$(bench_plan_value "$1" output.AudioSampleRate) / 1000" | bc -l | sed 's/0*$//; s/\.$//')
      _cmd="$_cmd -R $_khz" ;;
    *) _cmd="$_cmd -a none" ;;
  esac
  echo "$_cmd"
}

# bench_same_work NAME OURS THEIRS: fails NAME (bench_fail) when the file
# THEIRS differs from the file OURS in its streams' codecs, picture size,
# frame rate, sample rate or channels; both on standard error.
bench_same_work() {
  _ours=$(bench_streams "$2")
  _theirs=$(bench_streams "$3")
  echo "  streams of ours: $_ours" >&2
  echo "  streams of $1: $_theirs" >&2
  [ "$_ours" = "$_theirs" ] || bench_fail "$1" "did other work than ours: $_theirs, not $_ours"
}

# bench_streams FILE: its streams, "video h264 Main 1280x720 25 fps; audio
# aac LC 44100 Hz 2 ch" (the rate to two decimals).
bench_streams() {
  ffprobe -v error -of json -show_entries \
    stream=codec_type,codec_name,profile,width,height,avg_frame_rate,sample_rate,channels "$1" |
    jq -r '.streams[] | "\(.codec_type) \(.codec_name) \(.profile)" + if .codec_type == "video"
      then " \(.width)x\(.height) \(.avg_frame_rate | split("/") | map(tonumber) |
        if .[1] == 0 then "?" else (.[0] / .[1] * 100 | round / 100 | tostring) end) fps"
      else " \(.sample_rate) Hz \(.channels) ch" end' | paste -sd ';' - | sed 's/;/; /g'
}
