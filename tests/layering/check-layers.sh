#!/bin/sh
# Checks the layering of the sources from their #include lines alone, so it
# runs in well under a second and needs no build.
#
# Each top folder is a layer and may include only itself and the layers it
# is allowed to use:
#   app      encoder, media, platform, settings (the engine only through the
#            encoder component)
#   cli      everything but app
#   encoder  engine, media, platform
#   engine   media, platform
#   media    platform
#   settings platform
#   platform nothing
# Qt headers (<Q...>, <Qt...>) appear only in app/. A file under tests/<layer>/
# or tests/fuzz/<layer>/ is held to the rules of <layer> and may also include
# tests/; a file under bench/<layer>/ is held to the rules of <layer>, the rest
# of bench/ to those of cli.
#
# Usage: check-layers.sh [SOURCE_ROOT]   (default: the repository of this script)
# Prints one line per violation, "file:line: reason", and exits 1 if any.
set -eu
export LC_ALL=C

root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$root"

files=$(find app cli encoder engine media platform settings tests bench \
    -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) 2>/dev/null | sort)
[ -n "$files" ] || { echo "check-layers: no sources under $root" >&2; exit 2; }

# shellcheck disable=SC2086
awk '
function allowed_of(layer) {
  if (layer == "app")      return " app encoder media platform settings "
  if (layer == "cli")      return " cli encoder engine media platform settings "
  if (layer == "encoder")  return " encoder engine media platform "
  if (layer == "engine")   return " engine media platform "
  if (layer == "media")    return " media platform "
  if (layer == "settings") return " settings platform "
  if (layer == "platform") return " platform "
  return ""
}
function layer_of(path,   parts, n) {
  n = split(path, parts, "/")
  if (parts[1] == "tests" && parts[2] == "fuzz") return n > 3 ? parts[3] : "platform"
  if (parts[1] == "tests") return (n > 2 && parts[2] != "fixtures" && parts[2] != "layering") ? parts[2] : "platform"
  if (parts[1] == "bench") return (n > 2 && allowed_of(parts[2]) != "") ? parts[2] : "cli"
  return parts[1]
}
FNR == 1 { layer = layer_of(FILENAME); allowed = allowed_of(layer); in_tests = (FILENAME ~ /^tests\//) }
/^[ \t]*#[ \t]*include[ \t]*[<"]/ {
  line = $0
  sub(/^[ \t]*#[ \t]*include[ \t]*/, "", line)
  if (line ~ /^<Q[A-Za-z]/ && layer != "app") {
    printf "%s:%d: Qt header %s outside app/\n", FILENAME, FNR, line; bad = 1; next
  }
  if (line !~ /^"/) next
  target = line; sub(/^"/, "", target); sub(/".*$/, "", target)
  if (index(target, "/") == 0) next
  top = target; sub(/\/.*$/, "", top)
  if (top == "tests" && in_tests) next
  if (allowed_of(top) == "" && top != "tests") next
  if (index(allowed, " " top " ") == 0) {
    printf "%s:%d: %s (layer %s) may not include %s\n", FILENAME, FNR, line, layer, target; bad = 1
  }
}
END { exit bad }
' $files
