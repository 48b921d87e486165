#!/bin/sh
# Tries the Debian package on a fresh Debian 12 system: installs it with apt
# into a new chroot without its Recommends (Depends alone must do for the
# command-line host), pulling its dependencies from the Debian mirror that
# this machine's apt sources name, then runs the installed programs there:
#   vaskconverter-cli --list-profiles     lists the installed profiles
#   vaskconverter-cli -p PROFILE ...      converts tests/fixtures/clip.mp4;
#                                         ffprobe (this machine's) checks the
#                                         output's container, streams and length
#   vaskconverter under xvfb-run          starts and shows its main window
#   apt-get purge vaskconverter           leaves none of the files dpkg -L
#                                         listed (a folder stays only when
#                                         another package owns it or it holds
#                                         files that are not the package's)
#
#   scripts/check-package.sh [PACKAGE.deb]
#
# The package defaults to the newest build/vaskconverter_*.deb (make package).
# Needs root, the network, ffprobe and some minutes; it is not part of make
# test. VASK_DEBIAN_MIRROR names another mirror than the apt sources' one.
# A bare Debian 12 system is made once with debootstrap under
# $VASK_CHROOT_BASE (default /tmp/vask-bookworm-base) and copied afresh for
# every check, so that each check starts from a system that never saw the
# package; the copy is removed at the end (VASK_KEEP_CHROOT=1 keeps it).
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
deb=${1:-$(ls -t "$repo"/build/vaskconverter_*.deb 2>/dev/null | head -n 1)}
base=${VASK_CHROOT_BASE:-/tmp/vask-bookworm-base}
profile=${VASK_CHECK_PROFILE:-01-avi-player.pf}

# The mirror of this machine's apt sources that carries Debian 12 itself
# (not its security or updates suites): deb822 .sources files first, then
# one-line sources.list entries.
apt_mirror() {
    for sources in /etc/apt/sources.list.d/*.sources; do
        [ -f "$sources" ] || continue
        awk '
            /^[ \t]*#/ { next }
            /^[ \t]*$/ { if (deb && suite) print uri; deb = suite = 0; uri = ""; next }
            tolower($1) == "types:" { for (i = 2; i <= NF; i++) if ($i == "deb") deb = 1 }
            tolower($1) == "uris:" { uri = $2 }
            tolower($1) == "suites:" { for (i = 2; i <= NF; i++) if ($i == "bookworm") suite = 1 }
            END { if (deb && suite) print uri }' "$sources"
    done
    for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$list" ] || continue
        awk '$1 == "deb" {
                 i = 2; if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
                 if ($(i + 1) == "bookworm") print $i
             }' "$list"
    done
}
mirror=${VASK_DEBIAN_MIRROR:-$(apt_mirror | head -n 1)}
if [ -z "$mirror" ]; then
    echo "check-package: no Debian 12 (bookworm) mirror in this machine's apt sources; name one in VASK_DEBIAN_MIRROR" >&2
    exit 2
fi
if ! command -v ffprobe >/dev/null; then
    echo "check-package: needs ffprobe (package ffmpeg) to check the converted file" >&2
    exit 2
fi

if [ -z "$deb" ] || [ ! -f "$deb" ]; then
    echo "check-package: no package found; run make package first, or name one" >&2
    exit 2
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "check-package: needs root (debootstrap, chroot, mounts)" >&2
    exit 2
fi

if [ ! -x "$base/usr/bin/apt-get" ]; then
    if ! command -v debootstrap >/dev/null; then
        apt-get install -y -qq --no-install-recommends debootstrap
    fi
    echo "check-package: making a bare Debian 12 system in $base from $mirror"
    rm -rf "$base"
    debootstrap --variant=minbase bookworm "$base" "$mirror" >"$base.log" 2>&1 || {
        tail -n 20 "$base.log" >&2
        exit 1
    }
fi

root=$(mktemp -d "${TMPDIR:-/tmp}/vask-check-XXXXXX")
cleanup() {
    for mount in "$root/dev/pts" "$root/dev" "$root/proc"; do
        if mountpoint -q "$mount"; then umount -l "$mount"; fi
    done
    if [ "${VASK_KEEP_CHROOT:-0}" != 1 ]; then rm -rf "$root"; else echo "check-package: kept $root"; fi
}
trap cleanup EXIT
echo "check-package: copying the bare system into $root"
cp -a "$base/." "$root/"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/"
cp "$repo/tests/fixtures/clip.mp4" "$root/tmp/clip.mp4"

in_root() {
    chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive "$@"
}

failed=0
step() { echo "=== $*"; }

# What ffprobe reads in a file: "name=value" lines of the container and its streams.
probe() {
    ffprobe -v error -show_entries format=format_name,duration:stream=codec_type,codec_name -of default=nw=1 "$1"
}
# The converted file: a container named by its extension, a picture (and the
# sound, when the input has some), and about the input's length.
check_output() {
    probe "$1" >"$root/tmp/output.probe" 2>&1 || { cat "$root/tmp/output.probe"; fail "ffprobe cannot read $1"; return; }
    probe "$repo/tests/fixtures/clip.mp4" >"$root/tmp/input.probe"
    echo "ffprobe: $(tr '\n' ' ' <"$root/tmp/output.probe")"
    extension=${1##*.}
    grep -q "^format_name=.*$extension" "$root/tmp/output.probe" || fail "the output is not a $extension file"
    grep -q '^codec_type=video' "$root/tmp/output.probe" || fail "the output has no picture"
    if grep -q '^codec_type=audio' "$root/tmp/input.probe"; then
        grep -q '^codec_type=audio' "$root/tmp/output.probe" || fail "the output lost the sound"
    fi
    awk -F= '
        FILENAME == ARGV[1] && $1 == "duration" { input = $2 }
        FILENAME == ARGV[2] && $1 == "duration" { output = $2 }
        END { exit !(input > 0 && output > input * 0.9 && output < input * 1.1 + 0.5) }' \
        "$root/tmp/input.probe" "$root/tmp/output.probe" || fail "the output's length is not the input's"
}
fail() {
    echo "FAILED: $*"
    failed=1
}

step "apt-get install --no-install-recommends ./$(basename "$deb")"
in_root apt-get update -qq
if in_root sh -c "apt-get install -y -q --no-install-recommends ./tmp/$(basename "$deb") > /tmp/apt.log 2>&1"; then
    grep -E "^[0-9]+ upgraded" "$root/tmp/apt.log" || true
else
    tail -n 30 "$root/tmp/apt.log"
    fail "the package did not install"
    exit 1
fi
in_root dpkg -L vaskconverter | grep -E "bin/|\.desktop$|/apps/" || true

step "vaskconverter-cli --list-profiles"
if in_root sh -c "cd / && vaskconverter-cli --list-profiles" >"$root/tmp/profiles.txt" 2>&1; then
    cat "$root/tmp/profiles.txt"
    profiles=$(ls "$root"/usr/share/vaskconverter/profile/*.pf | wc -l)
    listed=$(grep -c . "$root/tmp/profiles.txt" || true)
    [ "$listed" -ge "$profiles" ] || fail "$listed lines for $profiles installed profiles"
else
    cat "$root/tmp/profiles.txt"
    fail "vaskconverter-cli --list-profiles"
fi

step "vaskconverter-cli -p $profile -o /tmp/out /tmp/clip.mp4"
if in_root sh -c "cd / && vaskconverter-cli -p $profile -o /tmp/out /tmp/clip.mp4"; then
    ls -l "$root/tmp/out"
    output=$(find "$root/tmp/out" -type f | head -n 1)
    if [ -z "$output" ]; then
        fail "no converted file in /tmp/out"
    else
        check_output "$output"
    fi
else
    fail "vaskconverter-cli converting clip.mp4"
fi

step "vaskconverter under xvfb-run"
in_root apt-get install -y -qq --no-install-recommends xvfb xauth x11-utils >/dev/null
# The program runs for a few seconds; its windows are listed before it is ended.
in_root xvfb-run -a sh -c '
    vaskconverter >/tmp/gui.log 2>&1 &
    pid=$!
    sleep 8
    xwininfo -root -tree > /tmp/windows.txt
    if kill -0 $pid 2>/dev/null; then echo running > /tmp/gui.state; kill $pid; else echo ended > /tmp/gui.state; fi
    wait $pid || true' || true
echo "program after 8 s: $(cat "$root/tmp/gui.state" 2>/dev/null)"
grep -i "converter" "$root/tmp/windows.txt" | sed 's/^ */window: /' | head -n 5 || true
if [ "$(cat "$root/tmp/gui.state" 2>/dev/null)" != running ]; then
    cat "$root/tmp/gui.log"
    fail "vaskconverter did not keep running"
elif ! grep -q "Video Converter" "$root/tmp/windows.txt"; then
    cat "$root/tmp/gui.log"
    fail "no window of vaskconverter was shown"
fi
if grep -qi "could not\|error" "$root/tmp/gui.log"; then
    cat "$root/tmp/gui.log"
fi

step "apt-get purge vaskconverter"
in_root dpkg-query -L vaskconverter >"$root/tmp/package-files.txt"
if in_root sh -c "apt-get purge -y -q vaskconverter > /tmp/purge.log 2>&1"; then
    # Deepest first, so that a folder is looked at after what it held.
    sort -r "$root/tmp/package-files.txt" | while read -r path; do
        [ -n "$path" ] && [ "$path" != "/." ] || continue
        if [ -d "$root$path" ] && [ ! -L "$root$path" ]; then
            # A folder may stay for another package, or for what others put there.
            if [ -z "$(ls -A "$root$path")" ] && ! in_root dpkg-query -S "$path" >/dev/null 2>&1; then
                echo "left behind: $path/"
            fi
        elif [ -e "$root$path" ] || [ -L "$root$path" ]; then
            echo "left behind: $path"
        fi
    done >"$root/tmp/left.txt"
    if [ -s "$root/tmp/left.txt" ]; then
        cat "$root/tmp/left.txt"
        fail "apt-get purge left files of the package"
    else
        echo "nothing of the package's $(grep -c . "$root/tmp/package-files.txt") paths left"
    fi
else
    tail -n 20 "$root/tmp/purge.log"
    fail "apt-get purge vaskconverter"
fi

if [ "$failed" -eq 0 ]; then echo "check-package: all checks passed"; else echo "check-package: some checks FAILED"; fi
exit $failed
