#!/bin/sh
# Chooses the x264 speed preset of a device profile by measurement: converts
# the 720p test clip with vaskconverter-cli under the profile's settings and
# each candidate preset, and prints the wall and CPU time and the SSIM of the
# result against the source (ffmpeg's ssim filter).
#
#   bench/profile_presets.sh                 # the iPhone and Android profiles
#   SECONDS_LONG=20 PRESETS="fast medium" bench/profile_presets.sh
#
# Build first (vaskconverter-cli); run from the repository root.
set -eu
. "$(dirname "$0")/bench_lib.sh"
bench_need ffmpeg bc /usr/bin/time

cli=$(bench_cli "${BUILD_DIR:-build}")
length=${SECONDS_LONG:-10}
presets=${PRESETS:-"veryfast faster fast medium"}
work=$(mktemp -d "${TMPDIR:-/tmp}/vask-presets-XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM
clip="$work/clip-720p.mp4"
bench_clip "$clip" "$length"

# name | the profile's video options for the host. The frame rate stays the
# source's, so that SSIM compares each picture with its own source picture.
profiles="iphone|vcodec=libx264 b=2500k s=1280x720 profile=main level=31 pix_fmt=yuv420p
android|vcodec=libx264 b=2000k s=1280x720 profile=main level=31 pix_fmt=yuv420p"

printf '%-8s %-9s %8s %8s %8s %9s\n' profile preset wall_s cpu_s ssim_all kbit/s
echo "$profiles" | while IFS='|' read -r name options; do
  for preset in $presets; do
    args="--raw -i $clip"
    for option in $options preset=$preset an=; do args="$args --opt $option"; done
    out="$work/$name-$preset.mp4"
    # shellcheck disable=SC2086
    /usr/bin/time -f '%e %U %S' -o "$work/time" "$cli" $args -o "$out" >/dev/null 2>&1
    read -r wall user sys < "$work/time"
    ssim=$(ffmpeg -nostdin -i "$out" -i "$clip" -lavfi "[0:v][1:v]ssim" -f null - 2>&1 |
           sed -n 's/.*SSIM .* All:\([0-9.]*\).*/\1/p' | tail -1)
    rate=$(ffprobe -v error -select_streams v -show_entries stream=bit_rate -of default=nw=1:nk=1 "$out")
    printf '%-8s %-9s %8s %8s %8s %9s\n' "$name" "$preset" "$wall" "$(echo "$user + $sys" | bc)" "$ssim" \
      "$((rate / 1000))"
  done
done
