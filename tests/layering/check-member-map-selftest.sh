#!/bin/sh
# The member-map check must catch what it is there to catch: runs it over a
# small engine with one planted fault per rule and compares the report, then
# over the same engine put right, which must pass.
set -eu
checker="$(cd "$(dirname "$0")" && pwd)/check-member-map.sh"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/engine/run" "$tree/engine/output"

cat > "$tree/engine/custom_ffmpeg.h" <<'HEADER'
#pragma once
namespace engine {
class TCustomFFmpeg {
 public:
  // Stop() and Open() in a comment are no declarations.
  void Early();
  // --- custom_ffmpeg.cpp: making an engine ---
 public:
  explicit TCustomFFmpeg(int AMaxFiles);
  ~TCustomFFmpeg();
  bool Broken() const { return Stopped(); }
  // --- run/control.cpp: stopping ---
 public:
  void Stop();
  bool Stopped() const;
  void Open(const char* AName);
 protected:
  class TWatch {
   public:
    explicit TWatch(TCustomFFmpeg& AEngine);
  };
  // --- run/gone.cpp: a file that is not there ---
  void Twice();
};
}  // namespace engine
HEADER
cat > "$tree/engine/custom_ffmpeg.cpp" <<'SOURCE'
TCustomFFmpeg::TCustomFFmpeg(int AMaxFiles) { Stop(); }
TCustomFFmpeg::~TCustomFFmpeg() {
  TCustomFFmpeg::Stop();
}
void TCustomFFmpeg::Early() {}
SOURCE
cat > "$tree/engine/run/control.cpp" <<'SOURCE'
void TCustomFFmpeg::Stop() {}
bool TCustomFFmpeg::Stopped() const { return false; }
TCustomFFmpeg::TWatch::TWatch(TCustomFFmpeg& AEngine) {}
void TCustomFFmpeg::Twice() {}
// void TCustomFFmpeg::Hidden() {} is a comment
SOURCE
cat > "$tree/engine/output/open.cpp" <<'SOURCE'
void TCustomFFmpeg::Open(const char* AName) { TCustomFFmpeg::Stop(); }
void TCustomFFmpeg::Twice() {}
void TCustomFFmpeg::Undeclared() {}
SOURCE

set +e
"$checker" "$tree" > "$tree/report" 2>&1
rc=$?
set -e
expected='engine/run/control.cpp: TCustomFFmpeg::Twice is defined in engine/output/open.cpp and here; keep its definitions in one file
engine/custom_ffmpeg.h:6: Early is declared under no banner; it is defined in engine/custom_ffmpeg.cpp
engine/custom_ffmpeg.h:16: Open is declared under the banner of engine/run/control.cpp but defined in engine/output/open.cpp
engine/custom_ffmpeg.h:22: the banner names engine/run/gone.cpp, which does not exist
engine/custom_ffmpeg.h:23: Twice is declared under the banner of engine/run/gone.cpp but defined in engine/output/open.cpp
engine/output/open.cpp: TCustomFFmpeg::Undeclared is not declared in engine/custom_ffmpeg.h'
if [ "$rc" -ne 1 ] || [ "$(cat "$tree/report")" != "$expected" ]; then
  echo "check-member-map gave exit $rc and:"; cat "$tree/report"
  echo "expected exit 1 and:"; echo "$expected"
  exit 1
fi

# Put right: every member under the banner of its file.
cat > "$tree/engine/custom_ffmpeg.h" <<'HEADER'
#pragma once
namespace engine {
class TCustomFFmpeg {
  // --- custom_ffmpeg.cpp: making an engine ---
 public:
  explicit TCustomFFmpeg(int AMaxFiles);
  ~TCustomFFmpeg();
  void Early();
  bool Broken() const { return Stopped(); }
  // --- run/control.cpp: stopping ---
 public:
  void Stop();
  bool Stopped() const;
  void Twice();
 protected:
  class TWatch {
   public:
    explicit TWatch(TCustomFFmpeg& AEngine);
  };
  // --- output/open.cpp: opening ---
 public:
  void Open(const char* AName);
  void Undeclared();
};
}  // namespace engine
HEADER
sed -i '/Twice/d' "$tree/engine/output/open.cpp"
if ! "$checker" "$tree" > "$tree/report" 2>&1; then
  echo "check-member-map refused an engine whose members are all in place:"; cat "$tree/report"
  exit 1
fi
echo "check-member-map reports every fault of the fixture engine and passes it once put right"
