#!/bin/sh
# Tries the Debian package on a fresh Debian 12 system: installs it with apt
# into a new chroot (which pulls its dependencies from the Debian mirror),
# then runs the installed programs there:
#   vaskconverter-cli --list-profiles     lists the installed profiles
#   vaskconverter-cli -p PROFILE ...      converts tests/fixtures/clip.mp4
#   vaskconverter under xvfb-run          starts and shows its main window
#
#   scripts/check-package.sh [PACKAGE.deb]
#
# The package defaults to the newest build/vaskconverter_*.deb (make package).
# Needs root, the network and some minutes; it is not part of make test.
# A bare Debian 12 system is made once with debootstrap under
# $VASK_CHROOT_BASE (default /tmp/vask-bookworm-base) and copied afresh for
# every check, so that each check starts from a system that never saw the
# package; the copy is removed at the end (VASK_KEEP_CHROOT=1 keeps it).
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
deb=${1:-$(ls -t "$repo"/build/vaskconverter_*.deb 2>/dev/null | head -n 1)}
base=${VASK_CHROOT_BASE:-/tmp/vask-bookworm-base}
mirror=${VASK_DEBIAN_MIRROR:-http://deb.debian.org/debian}
profile=${VASK_CHECK_PROFILE:-01-avi-player.pf}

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
    echo "check-package: making a bare Debian 12 system in $base"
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
fail() {
    echo "FAILED: $*"
    failed=1
}

step "apt-get install ./$(basename "$deb")"
in_root apt-get update -qq
if in_root sh -c "apt-get install -y -q ./tmp/$(basename "$deb") > /tmp/apt.log 2>&1"; then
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
    [ -n "$(find "$root/tmp/out" -type f -size +1k)" ] || fail "no converted file in /tmp/out"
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

if [ "$failed" -eq 0 ]; then echo "check-package: all checks passed"; else echo "check-package: some checks FAILED"; fi
exit $failed
