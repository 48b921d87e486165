#!/bin/sh
# Makes the Debian package from the build folder given as $1 (cpack only: the
# programs are built already) and holds it to Debian's standard:
#   lintian --pedantic   no error, warning, info or pedantic tag left (the
#                        tags that do not apply are overridden in
#                        data/debian/lintian-overrides, each with its reason)
#   appstreamcli validate --no-net   the AppStream metadata
#   desktop-file-validate            the menu entry
#   man --warnings                   both manual pages
# and checks what lintian does not: every option of vaskconverter-cli --help
# is in its manual page, the programs carry no RUNPATH, the version has a
# Debian revision.
# Exits 77 (CTest: skipped) when a tool is missing; scripts/install-deps
# installs them all.
set -eu

build=$1
for tool in cpack dpkg-deb lintian appstreamcli desktop-file-validate man readelf; do
    if ! command -v "$tool" >/dev/null; then
        echo "check-package: $tool is not installed (scripts/install-deps installs it); skipped"
        exit 77
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/vask-package-XXXXXX")
trap 'rm -rf "$work"' EXIT
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    exit 1
fi
deb=$(ls "$work"/vaskconverter_*.deb)
root=$work/root
dpkg-deb -x "$deb" "$root"

failed=0
fail() {
    echo "FAILED: $*"
    failed=1
}

# Classification tags (C:) only describe the package; every other tag fails.
lintian --pedantic --display-info "$deb" >"$work/lintian.log" 2>&1 || true
grep -v '^C: ' "$work/lintian.log" | grep -v 'running with root privileges' >"$work/lintian.tags" || true
if [ -s "$work/lintian.tags" ]; then
    cat "$work/lintian.tags"
    fail "lintian"
fi

for metainfo in "$root"/usr/share/metainfo/*.metainfo.xml; do
    appstreamcli validate --no-net --pedantic "$metainfo" >"$work/appstream.log" 2>&1 || {
        cat "$work/appstream.log"
        fail "appstreamcli validate ${metainfo#"$root"}"
    }
done
[ -n "$(ls "$root"/usr/share/metainfo/*.metainfo.xml 2>/dev/null)" ] || fail "no AppStream metadata"

desktop-file-validate "$root/usr/share/applications/vaskconverter.desktop" || fail "desktop-file-validate"

for program in vaskconverter vaskconverter-cli; do
    page=$root/usr/share/man/man1/$program.1.gz
    if [ ! -f "$page" ]; then
        fail "no manual page for $program"
        continue
    fi
    # man reports groff's and its own warnings on standard error.
    LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$page" >/dev/null 2>"$work/man.log" || true
    if [ -s "$work/man.log" ]; then
        cat "$work/man.log"
        fail "man --warnings $program"
    fi
    if readelf -d "$root/usr/bin/$program" | grep -E '\((RPATH|RUNPATH)\)'; then
        fail "$program carries a library search path"
    fi
done

# The options the usage text names, each in the manual page.
options=$("$root/usr/bin/vaskconverter-cli" --help | grep -oE '(^|[][ (|])--?[a-z][a-z0-9-]*' |
    sed 's/^[][ (|]*//' | sort -u)
[ -n "$options" ] || fail "vaskconverter-cli --help names no option"
MANWIDTH=200 man -E UTF-8 -l "$root/usr/share/man/man1/vaskconverter-cli.1.gz" 2>/dev/null | col -b >"$work/cli.txt"
for option in $options; do
    grep -qE -- "(^|[^a-z0-9-])$option([^a-z0-9-]|\$)" "$work/cli.txt" || fail "the manual page of vaskconverter-cli lacks $option"
done

version=$(dpkg-deb -f "$deb" Version)
case "$version" in
    *-*) ;;
    *) fail "version $version has no Debian revision" ;;
esac

exit $failed
