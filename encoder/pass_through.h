#pragma once

// Streams that already fit the device go into the output unchanged: a
// video stream inside every limit of the device (device_limits.h) is
// copied, not decoded and encoded again, and so is a sound stream; each
// stream is decided on its own. The user stays in charge: pass-through can
// be turned off, and a value the user changed for the run (size, rate, bit
// rate, sample rate, channels) has that kind of stream converted.

#include <cstdint>
#include <string>
#include <vector>

#include "encoder/device_limits.h"
#include "media/probe/stream_info.h"

namespace encoder {

// The host's choice for a run.
struct TPassThrough {
  bool Enabled = true;
  bool VideoForced = false;         // the user changed a video value of the profile
  std::string VideoReason;          // why, when not for a changed value
  bool AudioForced = false;         // or a sound value
  std::vector<int32_t> SampleRates;  // the sample rates the profile lists (SampleRatesOf)
};

// The choice with the limits of the run's device, made once a run.
struct TCopyRules {
  TPassThrough Choice;
  TDeviceLimits Limits;
};

// The rules of a run whose profile gives the output record AProfile.
TCopyRules CopyRulesOf(const TOutputOptions& AProfile, const TPassThrough& AChoice);

// How one stream of a file goes into the output.
struct TStreamWay {
  bool Copied = false;
  std::string Reason;  // converted: what kept it from being copied ("level 4.2 above 3.1")
};

// The first limit a video stream AInfo breaks ("profile High above Main"),
// empty when it fits. ABitRate is the stream's bit rate, or an estimate
// when the container gives none (-1: unknown).
std::string VideoMisfit(const TVideoStreamInfo& AInfo, int64_t ABitRate, const TDeviceLimits& ALimits);

// The same for a sound stream.
std::string AudioMisfit(const TAudioStreamInfo& AInfo, const TDeviceLimits& ALimits);

// The decision for a video stream under ARules (and for sound below).
TStreamWay DecideVideo(const TVideoStreamInfo& AInfo, int64_t ABitRate, const TCopyRules& ARules);
TStreamWay DecideAudio(const TAudioStreamInfo& AInfo, const TCopyRules& ARules);

// AOutput copying its video stream of codec ACodec into the container
// AContainer: the codec "copy", no size, rate, filters or bit rate to
// reach; HEVC in the MP4 family tagged "hvc1", which players ask for;
// MPEG-4 Part 2 with its B-frames unpacked.
void CopyVideoStream(TOutputOptions& AOutput, AVCodecID ACodec, const std::string& AContainer);

// AOutput copying its sound stream: the codec "copy", no rate, channels or
// bit rate to reach.
void CopyAudioStream(TOutputOptions& AOutput);

// For people: "video copied, audio converted"; the kinds a file has
// (AHasVideo, AHasAudio), each "copied" or "converted".
std::string StreamWaysText(bool AHasVideo, const TStreamWay& AVideo, bool AHasAudio, const TStreamWay& AAudio);

// One kind's decision with its reason: "video copied", "audio converted:
// 6 channels above 2".
std::string StreamWayLine(const char* AKind, const TStreamWay& AWay);

}  // namespace encoder
