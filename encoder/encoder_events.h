#pragma once

// The records that the encoder component's events carry and the events
// themselves. The component owns one record of each kind and refills it for
// every event under that event's lock.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "media/decode/format_converter.h"
#include "media/ffmpeg/ffmpeg_api.h"
#include "platform/bitmap.h"

namespace encoder {

class TCustomEncoder;
class TFFmpeg;

struct TProgressInfo {
  int32_t TaskIndex = 0;         // the reporting task's index in the list
  int32_t FileIndex = 0;         // output file index reported by the engine
  int32_t FrameNumber = 0;       // frames encoded so far
  int32_t FPS = 0;               // current encoding speed
  float Quality = 0;             // current video quality value
  float BitRate = 0;             // current bit rate, kbit/s
  int64_t CurrentSize = 0;       // bytes written so far
  int64_t CurrentDuration = 0;   // output time reached, microseconds
  int64_t TotalDuration = 0;     // expected output duration, microseconds; -1 when none
};
using PProgressInfo = TProgressInfo*;

// The damage a task's input carried (damage_text.h says it in words).
struct TDamage {
  // Pictures the decoders repaired: lost parts concealed, marked corrupt,
  // or their packet rejected (at least the damaged packets of the picture
  // stream, when it was converted).
  int64_t RepairedPictures = 0;
  // Packets the input's demuxer flagged corrupt, in every stream used.
  int64_t CorruptPackets = 0;
  // Of those, the packets copied into the output as they are: a copied
  // stream keeps its damage, which converting it again would repair.
  int64_t CopiedCorruptPackets = 0;

  bool Any() const { return RepairedPictures > 0 || CorruptPackets > 0; }
  bool Copied() const { return CopiedCorruptPackets > 0; }
};

struct TTerminateInfo {
  int32_t TaskIndex = 0;  // -1 for the final event of a run
  bool Finished = false;  // the conversion ran to its normal end
  bool Exception = false; // the task ended with a fatal error
  std::string ExceptionMsg;
  TDamage Damage;         // counted when the run ended; zero for a run that failed
  // Tracks the run dropped on its way, each in words ("subtitles German
  // dropped at 0:12:03: invalid data found when processing input").
  std::vector<std::string> TrackNotes;
};

struct TPreviewInfo {
  int32_t TaskIndex = 0;
  const platform::Bitmap* Bitmap = nullptr;
  int32_t FrameNumber = 0;
  int64_t PTS = 0;
};

struct THookInfo {
  int32_t TaskIndex = 0;
  platform::Bitmap* Bitmap = nullptr;
  int32_t FrameNumber = 0;
  int64_t PTS = 0;
  bool Update = true;     // the painted bitmap goes back into the picture
  bool StopHook = false;  // the hook is not called again for this task
};
using PHookInfo = THookInfo*;

struct TFrameHookInfo {
  int32_t TaskIndex = 0;
  int32_t FrameNumber = 0;
  const media::TPicture* Picture = nullptr;
  int32_t PixFmt = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  int64_t PTS = 0;
};
using PFrameHookInfo = TFrameHookInfo*;

using TProgressEvent = std::function<void(TCustomEncoder* Sender, PProgressInfo AProgressInfo)>;
using TTerminateEvent = std::function<void(TCustomEncoder* Sender, const TTerminateInfo& ATerminateInfo)>;
using TPreviewBitmapEvent = std::function<void(TCustomEncoder* Sender, const TPreviewInfo& APreviewInfo)>;
using TBeforeFindStreamInfoEvent = std::function<void(TFFmpeg* Sender, AVFormatContext* AFormatContext)>;
using TVideoHookEvent = std::function<void(TCustomEncoder* Sender, PHookInfo AHookInfo)>;
using TFrameHookEvent = std::function<void(TCustomEncoder* Sender, PFrameHookInfo AHookInfo)>;
using TAudioHookEvent =
    std::function<void(TCustomEncoder* Sender, int32_t ATaskIndex, int64_t APTS, uint8_t* ASample, int32_t ASize,
                       int32_t ASampleRate, int32_t AChannels, AVSampleFormat ASampleFormat)>;

}  // namespace encoder
