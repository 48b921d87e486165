#pragma once

// What a device plays, read from its profile's output record: the codecs
// its encoders write, the H.264/HEVC profile and level of its option text,
// its pixel format, its picture box and rate ceiling, the bit rates a user
// who picked it expects (no more than 1.5 times the profile's), the sample
// rates it lists, its channels and the container of its files. A stream
// inside every limit can go into the output unchanged.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "encoder/option_records.h"
#include "encoder/picture_box.h"

namespace encoder {

struct TDeviceLimits {
  AVCodecID VideoCodec = AV_CODEC_ID_NONE;  // NONE: the profile's encoder is unknown
  std::string VideoCodecName;               // as the profile names it
  int ProfileRank = -1;                     // H.264/HEVC profile rank (VideoProfileRank); -1: no limit
  int Level = -1;                           // H.264 level_idc (31 for 3.1); -1: no limit
  std::string PixelFormat;                  // library name of the one pixel format taken
  std::optional<TFrameSize> Box;            // nullopt: any size (the profile keeps the input's)
  bool TurnsUpright = true;                 // rotation tags are applied to the displayed size
  std::optional<AVRational> FrameRate;      // the rate ceiling; nullopt: none
  int64_t MaxVideoBitRate = -1;             // bits per second; -1: no limit
  bool FixedFrame = false;                  // a disc target: fixed sizes, rates and mux rates
  std::string Container;                    // the muxer's name; empty when unknown
  AVCodecID AudioCodec = AV_CODEC_ID_NONE;
  std::string AudioCodecName;
  std::vector<int32_t> SampleRates;  // empty: any
  int32_t MaxChannels = -1;          // -1: any
  int64_t MaxAudioBitRate = -1;      // bits per second; -1: no limit
};

// The limits of the device whose output record is AProfile (its codecs,
// size, rate and bit rates as the run uses them, its option text, its
// extension) and whose profile lists the sample rates ASampleRates (empty:
// the record's own rate only).
TDeviceLimits DeviceLimitsOf(const TOutputOptions& AProfile, const std::vector<int32_t>& ASampleRates);

// The sample rates of a profile's list text ("44100;48000"); texts that are
// no number are left out.
std::vector<int32_t> SampleRatesOf(const std::string& AList);

// The rank of an H.264 or HEVC profile among those a device names:
// H.264 baseline (and constrained baseline) 0, main 1, high 2, high10 3,
// high422 4, high444 5; HEVC main 0, main10 1, rext 2. From the library's
// profile number (FF_PROFILE_*) of a stream, or from an encoder's profile
// text ("main", "High"); -1 for anything else (H.264 extended among them,
// which no device profile names).
int VideoProfileRank(AVCodecID ACodec, int32_t AProfile);
int VideoProfileRank(AVCodecID ACodec, const std::string& AText);

// An H.264 level text as the encoder takes it ("31", "3.1", "4") as its
// level_idc (31, 31, 40); -1 for anything else.
int LevelIdcOf(const std::string& AText);

// A level_idc for people: 31 gives "3.1", 40 gives "4".
std::string LevelText(int ALevelIdc);

}  // namespace encoder
