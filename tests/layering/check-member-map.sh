#!/bin/sh
# Checks the member map of the engine class: engine/custom_ffmpeg.h declares
# TCustomFFmpeg's members in groups, each under a banner naming the one file
# of engine/ that defines them,
#
#   // --- run/release.cpp: what a run gives back ---
#
# so that the header says where every member function lives. A member
# function defined outside the class (a line of an engine/ source starting
# with its definition, "... TCustomFFmpeg::Name(" or, for a nested class,
# "TCustomFFmpeg::Name::...") must be declared under the banner of the file
# holding that definition, and nowhere else. Members defined inside the class
# need no particular banner: their body is where they are declared.
#
# Usage: check-member-map.sh [SOURCE_ROOT]   (default: the repository of this script)
# Prints one line per violation, "file:line: reason", and exits 1 if any.
set -eu
export LC_ALL=C

root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$root/engine"
header=custom_ffmpeg.h
[ -f "$header" ] || { echo "check-member-map: no engine/$header under $root" >&2; exit 2; }

# "file name" for every out-of-class definition.
definitions=$(mktemp)
trap 'rm -f "$definitions"' EXIT
find . -name '*.cpp' | sed 's|^\./||' | sort | while read -r file; do
  grep -E '^([^[:space:]/#].*)?TCustomFFmpeg::~?[A-Za-z_][A-Za-z0-9_]*[[:space:]]*(\(|::)' "$file" |
    sed -E 's/TCustomFFmpeg::/@@/; s/^.*@@(~?[A-Za-z_][A-Za-z0-9_]*).*$/\1/' |
    sort -u | sed "s|^|$file |"
done > "$definitions"
files=$(find . -type f | sed 's|^\./||')

awk -v header="$header" -v files="$files" -v definitions="$definitions" '
BEGIN { n = split(files, list, "\n"); for (i = 1; i <= n; i++) exists[list[i]] = 1 }
FILENAME == definitions {
  if (NF < 2) next
  if (($2 in defined_in) && defined_in[$2] != $1) {
    printf "engine/%s: TCustomFFmpeg::%s is defined in engine/%s and here; keep its definitions in one file\n",
           $1, $2, defined_in[$2]
    bad = 1; next
  }
  defined_in[$2] = $1; names[++count] = $2; next
}
/^class TCustomFFmpeg[ :{]/ { in_class = 1; next }
in_class && /^};/ { in_class = 0; next }
!in_class { next }
/^[ \t]*\/\/ --- / {
  banner = $0
  sub(/^[ \t]*\/\/ --- /, "", banner); sub(/[: ].*$/, "", banner)
  if (!(banner in exists)) {
    printf "engine/%s:%d: the banner names engine/%s, which does not exist\n", header, FNR, banner; bad = 1
  }
  next
}
/^[ \t]*\/\// { next }
{
  code = $0; sub(/\/\/.*$/, "", code)
  body = index(code, "{")
  for (i = 1; i <= count; i++) {
    name = names[i]
    if (!match(code, "(^|[^A-Za-z0-9_.>:~])" name "[ \t]*\\(") && !match(code, "class[ \t]+" name "([^A-Za-z0-9_]|$)"))
      continue
    if (body && RSTART > body) continue
    declared[name] = 1
    if (banner == "") {
      printf "engine/%s:%d: %s is declared under no banner; it is defined in engine/%s\n", header, FNR, name, defined_in[name]
      bad = 1
    } else if (banner != defined_in[name]) {
      printf "engine/%s:%d: %s is declared under the banner of engine/%s but defined in engine/%s\n",
             header, FNR, name, banner, defined_in[name]
      bad = 1
    }
  }
}
END {
  for (i = 1; i <= count; i++)
    if (!(names[i] in declared)) {
      printf "engine/%s: TCustomFFmpeg::%s is not declared in engine/%s\n", defined_in[names[i]], names[i], header
      bad = 1
    }
  exit bad
}
' "$definitions" "$header"
