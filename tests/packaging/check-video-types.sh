#!/bin/sh
# Holds data/video-types.txt to the system's MIME database
# (shared-mime-info), so that file managers offer "Open with VaskConverter"
# for every listed extension: each line names at least one of the types the
# database gives "*.<extension>", and "-" exactly when it gives none. The
# menu entry made from the list ($2) names every listed type.
#   check-video-types.sh SOURCE_ROOT DESKTOP_FILE
# Exits 77 (CTest: skipped) without the database.
set -eu

list=$1/data/video-types.txt
desktop=$2
globs=/usr/share/mime/globs2
if [ ! -f "$globs" ]; then
    echo "check-video-types: no $globs (shared-mime-info); skipped"
    exit 77
fi

mime_line=$(grep '^MimeType=' "$desktop" | cut -d= -f2)
failed=0
# shellcheck disable=SC2034
grep -v '^#' "$list" | while read -r extension demuxer types group; do
    [ -n "$extension" ] || continue
    known=$(awk -F: -v glob="*.$extension" '$3 == glob { print $2 }' "$globs" | sort -u)
    if [ "$types" = "-" ]; then
        if [ -n "$known" ]; then
            echo "$extension: listed without a type, the database gives:" $known
            exit 1
        fi
        continue
    fi
    if [ -z "$known" ]; then
        echo "$extension: listed as $types, the database knows no type for *.$extension"
        exit 1
    fi
    matched=no
    for type in $(echo "$types" | tr ';' ' '); do
        case ";$mime_line" in
            *";$type;"*) ;;
            *) echo "$extension: $type is not in the menu entry's MimeType"; exit 1 ;;
        esac
        for k in $known; do [ "$k" = "$type" ] && matched=yes; done
    done
    if [ "$matched" = no ]; then
        echo "$extension: listed as $types, the database gives:" $known
        exit 1
    fi
done || failed=1
exit $failed
