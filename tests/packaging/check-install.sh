#!/bin/sh
# Installs the build folder given as $1 into a temporary prefix and checks the
# installed tree: every file in its place (manual pages, metadata and the
# package's documents included), the menu entry valid for
# desktop-file-validate, and the installed command-line host, which has no
# data beside itself, finding its profiles and languages in
# share/vaskconverter.
set -eu

build=$1
prefix=$(mktemp -d "${TMPDIR:-/tmp}/vask-install-XXXXXX")
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

failed=0
for path in \
    bin/vaskconverter bin/vaskconverter-cli \
    share/vaskconverter/product.ini share/vaskconverter/language/en.ini \
    share/vaskconverter/language/gb.ini share/vaskconverter/language/jp.ini \
    share/vaskconverter/help/en/index.html \
    share/applications/vaskconverter.desktop \
    share/icons/hicolor/scalable/apps/vaskconverter.svg \
    share/icons/hicolor/48x48/apps/vaskconverter.png \
    share/icons/hicolor/256x256/apps/vaskconverter.png \
    share/man/man1/vaskconverter.1.gz share/man/man1/vaskconverter-cli.1.gz \
    share/doc/vaskconverter/copyright share/doc/vaskconverter/changelog.gz \
    share/doc/vaskconverter/changelog.Debian.gz share/lintian/overrides/vaskconverter; do
    if [ ! -f "$prefix/$path" ]; then
        echo "missing: $path"
        failed=1
    fi
done
if ls "$prefix"/share/metainfo/*.metainfo.xml >/dev/null 2>&1; then :; else
    echo "missing: share/metainfo/*.metainfo.xml"
    failed=1
fi
if ls "$prefix"/share/vaskconverter/profile/*.pf >/dev/null 2>&1; then :; else
    echo "missing: share/vaskconverter/profile/*.pf"
    failed=1
fi
for stray in "$prefix"/bin/profile "$prefix"/bin/language "$prefix"/bin/product.ini "$prefix"/product.ini; do
    if [ -e "$stray" ]; then
        echo "installed where it does not belong: ${stray#"$prefix"/}"
        failed=1
    fi
done

for size in 48 256; do
    png="$prefix/share/icons/hicolor/${size}x${size}/apps/vaskconverter.png"
    # The PNG header's width and height, big-endian, at bytes 16 and 20.
    dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')
    if [ "$dims" != "${size}x${size}" ]; then
        echo "icon ${size}x${size} is $dims"
        failed=1
    fi
done

if ! desktop-file-validate "$prefix/share/applications/vaskconverter.desktop"; then
    echo "the installed desktop entry does not validate"
    failed=1
fi

# One line per installed profile: as many lines as profile files.
listing=$(cd / && "$prefix/bin/vaskconverter-cli" --list-profiles) || {
    echo "the installed vaskconverter-cli --list-profiles failed"
    failed=1
}
profiles=$(ls "$prefix"/share/vaskconverter/profile/*.pf | wc -l)
lines=$(printf '%s\n' "$listing" | grep -c . || true)
if [ "$lines" -lt "$profiles" ]; then
    echo "the installed vaskconverter-cli listed $lines lines for $profiles profiles:"
    printf '%s\n' "$listing"
    failed=1
fi

exit $failed
