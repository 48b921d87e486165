#pragma once

// What ffprobe reports about each stream of a file, with the time each
// stream covers measured from its packets (containers such as AVI, ASF and
// MPEG program streams give no stream duration of their own).

#include <algorithm>
#include <limits>
#include <map>
#include <string>

#include "tests/engine/run_test_support.h"

namespace engine::testing {

struct TStreamProbe {
  std::string kind;  // "video:h264", "audio:aac", ...
  int width = 0;
  int height = 0;
  int sample_rate = 0;
  int channels = 0;
  int packets = 0;
  double first = std::numeric_limits<double>::max();    // earliest packet time, s
  double last = std::numeric_limits<double>::lowest();  // latest packet end, s
  double total = 0;                                     // sum of the packets' durations, s

  // The longer of the span of the packet times and the sum of the packet
  // durations: some containers leave the durations out (FLV and ASF video),
  // others repeat one time for many packets (RealMedia audio).
  double Duration() const { return packets ? std::max(last - first, total) : 0; }
  // Pictures a second over the time the stream covers.
  double FrameRate() const { return Duration() > 0 ? packets / Duration() : 0; }
};

inline double ProbeNumber(const std::map<std::string, std::string>& AFields, const char* AName) {
  const auto found = AFields.find(AName);
  if (found == AFields.end() || found->second.empty() || found->second == "N/A") return 0;
  return std::stod(found->second);
}

// By stream index; empty when ffprobe cannot open the file.
inline std::map<int, TStreamProbe> ProbeStreams(const std::string& APath) {
  const TCommandResult run = RunCommand(
      "ffprobe -v error -show_entries "
      "stream=index,codec_type,codec_name,width,height,sample_rate,channels:"
      "packet=stream_index,pts_time,dts_time,duration_time -of compact '" +
      APath + "' 2>/dev/null");
  std::map<int, TStreamProbe> streams;
  if (run.status != 0) return streams;
  ForEachCompactLine(run.output, [&](const std::string& ALine, std::map<std::string, std::string>& AFields) {
    if (ALine.rfind("packet|", 0) == 0) {
      TStreamProbe& stream = streams[std::stoi(AFields["stream_index"])];
      const bool hasPts = AFields["pts_time"] != "N/A";
      const double time = ProbeNumber(AFields, hasPts ? "pts_time" : "dts_time");
      const double duration = ProbeNumber(AFields, "duration_time");
      stream.first = std::min(stream.first, time);
      stream.last = std::max(stream.last, time + duration);
      stream.total += duration;
      ++stream.packets;
    } else if (ALine.rfind("stream|", 0) == 0) {
      TStreamProbe& stream = streams[std::stoi(AFields["index"])];
      stream.kind = AFields["codec_type"] + ":" + AFields["codec_name"];
      stream.width = static_cast<int>(ProbeNumber(AFields, "width"));
      stream.height = static_cast<int>(ProbeNumber(AFields, "height"));
      stream.sample_rate = static_cast<int>(ProbeNumber(AFields, "sample_rate"));
      stream.channels = static_cast<int>(ProbeNumber(AFields, "channels"));
    }
  });
  return streams;
}

// The first stream of a kind ("video" or "audio"), or null.
inline const TStreamProbe* StreamOfKind(const std::map<int, TStreamProbe>& AStreams, const std::string& AKind) {
  for (const auto& [index, stream] : AStreams) {
    if (stream.kind.rfind(AKind + ":", 0) == 0) return &stream;
  }
  return nullptr;
}

}  // namespace engine::testing
