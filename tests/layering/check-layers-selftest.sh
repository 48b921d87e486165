#!/bin/sh
# The layering check must catch what it is there to catch: runs it over a
# small tree with one file per rule it enforces and compares the report.
set -eu
checker="$(cd "$(dirname "$0")" && pwd)/check-layers.sh"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/app" "$tree/cli" "$tree/encoder" "$tree/engine/run" "$tree/media" \
         "$tree/platform" "$tree/settings" "$tree/tests/media" "$tree/bench/app" \
         "$tree/tests/fuzz/settings"
printf '#include "encoder/ff_encoder.h"\n#include <QWidget>\n' > "$tree/app/ok.cpp"
printf '#include "engine/records.h"\n' > "$tree/app/engine.cpp"
printf '#include "encoder/ff_encoder.h"\n#include "settings/common.h"\n' > "$tree/cli/ok.cpp"
printf '#include "platform/format.h"\n#include "app/program/forms.h"\n' > "$tree/media/up.cpp"
printf '// nothing\n#include "media/log/ff_logger.h"\n#include <QString>\n' > "$tree/engine/run/qt.h"
printf '#include "media/log/ff_logger.h"\n' > "$tree/settings/media.cpp"
printf '#include "app/program/forms.h"\n' > "$tree/cli/app.cpp"
printf '#include "tests/media/helper.h"\n#include "engine/records.h"\n' > "$tree/tests/media/up_test.cpp"
printf '#include "encoder/ff_encoder.h"\n' > "$tree/engine/up.cpp"
printf '#include "app/program/forms.h"\n#include <QTimer>\n' > "$tree/bench/app/ok.cpp"
printf '#include "app/program/forms.h"\n#include "engine/records.h"\n' > "$tree/bench/app/engine.cpp"
printf '#include "engine/records.h"\n#include "app/program/forms.h"\n' > "$tree/bench/cli_bench.cpp"
printf '#include "tests/fuzz/fuzz_input_file.h"\n#include "platform/ini_file.h"\n' > "$tree/tests/fuzz/settings/ok.cpp"
printf '#include "media/log/ff_logger.h"\n' > "$tree/tests/fuzz/settings/up.cpp"
printf '#include "platform/format.h"\n' > "$tree/tests/fuzz/loose.cpp"
set +e
"$checker" "$tree" > "$tree/report" 2>&1
rc=$?
set -e
expected='app/engine.cpp:1: "engine/records.h" (layer app) may not include engine/records.h
bench/app/engine.cpp:2: "engine/records.h" (layer app) may not include engine/records.h
bench/cli_bench.cpp:2: "app/program/forms.h" (layer cli) may not include app/program/forms.h
cli/app.cpp:1: "app/program/forms.h" (layer cli) may not include app/program/forms.h
engine/run/qt.h:3: Qt header <QString> outside app/
engine/up.cpp:1: "encoder/ff_encoder.h" (layer engine) may not include encoder/ff_encoder.h
media/up.cpp:2: "app/program/forms.h" (layer media) may not include app/program/forms.h
settings/media.cpp:1: "media/log/ff_logger.h" (layer settings) may not include media/log/ff_logger.h
tests/fuzz/settings/up.cpp:1: "media/log/ff_logger.h" (layer settings) may not include media/log/ff_logger.h
tests/media/up_test.cpp:2: "engine/records.h" (layer media) may not include engine/records.h'
if [ "$rc" -ne 1 ] || [ "$(cat "$tree/report")" != "$expected" ]; then
  echo "check-layers gave exit $rc and:"; cat "$tree/report"
  echo "expected exit 1 and:"; echo "$expected"
  exit 1
fi
echo "check-layers reports every violation of the fixture tree"
