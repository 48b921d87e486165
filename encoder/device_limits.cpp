/*
 * Reads a device's limits from its profile's output record. Codecs become library IDs, profile and
 * level option lines become ranks and level_idc values, and bit rates gain a 1.5 allowance.
 * DeviceLimitsOf fills the video fields through ReadVideoLimits and the rest itself, while
 * VideoProfileRank and LevelIdcOf put stream and profile values on one scale.
 */
#include "encoder/device_limits.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "encoder/frame_rate_cap.h"
#include "encoder/option_text.h"
#include "encoder/profile_output_records.h"
#include "platform/rate_text.h"
#include "platform/str_convert.h"
#include "platform/text_pieces.h"

namespace encoder {

namespace {

constexpr double kBitRateAllowance = 1.5;  // a copied stream may be this much above the profile's rate

AVCodecID EncoderCodec(const std::string& AName) {
  if (AName.empty()) return AV_CODEC_ID_NONE;
  // An encoder name is tried first; a codec name with no encoder of that name still resolves
  // through its descriptor, and an unknown name gives AV_CODEC_ID_NONE.
  if (const AVCodec* codec = media::ff::avcodec.avcodec_find_encoder_by_name(AName.c_str())) return codec->id;
  const AVCodecDescriptor* descriptor = media::ff::avcodec.avcodec_descriptor_get_by_name(AName.c_str());
  return descriptor ? descriptor->id : AV_CODEC_ID_NONE;
}

std::string OptionOr(const TOutputOptions& AProfile, const char* AName, const std::string& AFallback = {}) {
  return LastOptionValue(AProfile.ExtOptions, AName).value_or(AFallback);
}

// The muxer the output is written with: a forced format, else the one its
// extension names.
std::string ContainerOf(const TOutputOptions& AProfile) {
  // An "f" option line wins over the record's ForceFormat; only when both are empty is the format
  // guessed from a file name such as "output.mp4".
  const std::string forced = OptionOr(AProfile, "f", AProfile.ForceFormat);
  if (!forced.empty()) return forced;
  const std::string name = "output." + AProfile.FileExt;
  const AVOutputFormat* format = media::ff::avformat.av_guess_format(nullptr, name.c_str(), nullptr);
  return format && format->name ? format->name : std::string();
}

int64_t Allowance(int32_t ABitRate) {
  // 2000000 bits per second allows 3000000; a rate of 0 or less means no limit and gives -1.
  return ABitRate > 0 ? static_cast<int64_t>(std::llround(ABitRate * kBitRateAllowance)) : -1;
}

void ReadVideoLimits(const TOutputOptions& AProfile, TDeviceLimits& ALimits) {
  ALimits.VideoCodecName = AProfile.VideoCodec;
  ALimits.VideoCodec = EncoderCodec(AProfile.VideoCodec);
  // The profile rank, and for H.264 the level, stay -1 when the option text names none, leaving
  // them unlimited.
  if (const std::string profile = OptionOr(AProfile, "profile"); !profile.empty()) {
    ALimits.ProfileRank = VideoProfileRank(ALimits.VideoCodec, profile);
  }
  if (ALimits.VideoCodec == AV_CODEC_ID_H264) ALimits.Level = LevelIdcOf(OptionOr(AProfile, "level"));
  ALimits.PixelFormat = platform::LowerCase(OptionOr(AProfile, "pix_fmt", "yuv420p"));
  if (!IsSourceFrameSize(AProfile.FrameSize)) ALimits.Box = ParseFrameSize(AProfile.FrameSize);
  // Only an "autorotate" value of exactly "0" turns rotation off.
  ALimits.TurnsUpright = OptionOr(AProfile, "autorotate", "1") != "0";
  ALimits.FrameRate = ParseFrameRate(AProfile.FrameRate);
  ALimits.MaxVideoBitRate = Allowance(AProfile.VideoBitrate);
  ALimits.FixedFrame = AProfile.TargetType != ttIgnore || !OptionOr(AProfile, "target").empty() ||
                       ALimits.VideoCodec == AV_CODEC_ID_H263;
}

}  // namespace

TDeviceLimits DeviceLimitsOf(const TOutputOptions& AProfile, const std::vector<int32_t>& ASampleRates) {
  TDeviceLimits limits;
  ReadVideoLimits(AProfile, limits);
  limits.Container = ContainerOf(AProfile);
  limits.AudioCodecName = AProfile.AudioCodec;
  limits.AudioCodec = EncoderCodec(AProfile.AudioCodec);
  limits.SampleRates = ASampleRates;
  // With no listed rates, the record's own rate, when positive, is the only one; 0 or fewer
  // channels mean any.
  if (limits.SampleRates.empty() && AProfile.AudioSampleRate > 0) limits.SampleRates = {AProfile.AudioSampleRate};
  limits.MaxChannels = AProfile.AudioChannels > 0 ? AProfile.AudioChannels : -1;
  limits.MaxAudioBitRate = Allowance(AProfile.AudioBitrate);
  return limits;
}

std::vector<int32_t> SampleRatesOf(const std::string& AList) {
  std::vector<int32_t> rates;
  for (const std::string& piece : platform::NonEmptyTextPieces(AList, ";")) {
    // "auto" and other words name no rate.
    const std::optional<int64_t> rate = platform::ParseRateText(platform::Trim(piece));
    // Pieces giving no positive rate that fits in int32_t are dropped, so "44100;auto;48000" gives
    // {44100, 48000}.
    if (rate && *rate > 0 && *rate <= std::numeric_limits<int32_t>::max()) rates.push_back(static_cast<int32_t>(*rate));
  }
  return rates;
}

int VideoProfileRank(AVCodecID ACodec, int32_t AProfile) {
  if (ACodec == AV_CODEC_ID_H264) {
    // Masking off the constrained flag ranks constrained baseline as baseline, 0.
    switch (AProfile & ~FF_PROFILE_H264_CONSTRAINED) {
      case FF_PROFILE_H264_BASELINE: return 0;
      case FF_PROFILE_H264_MAIN: return 1;
      case FF_PROFILE_H264_HIGH: return 2;
      case FF_PROFILE_H264_HIGH_10: return 3;
      case FF_PROFILE_H264_HIGH_422: return 4;
      case FF_PROFILE_H264_HIGH_444_PREDICTIVE: return 5;
      default: return -1;
    }
  }
  if (ACodec == AV_CODEC_ID_HEVC) {
    switch (AProfile) {
      case FF_PROFILE_HEVC_MAIN: return 0;
      case FF_PROFILE_HEVC_MAIN_10: return 1;
      case FF_PROFILE_HEVC_REXT: return 2;
      default: return -1;
    }
  }
  return -1;
}

int VideoProfileRank(AVCodecID ACodec, const std::string& AText) {
  const std::string name = platform::LowerCase(AText);
  if (ACodec == AV_CODEC_ID_H264) {
    const char* const kNames[] = {"baseline", "main", "high", "high10", "high422", "high444"};
    // The rank is the name's place in kNames, so "High" lower-cased gives 2 and "extended" gives
    // -1.
    for (int rank = 0; rank < 6; ++rank) {
      if (name == kNames[rank]) return rank;
    }
    return name == "constrained_baseline" ? 0 : -1;
  }
  if (ACodec == AV_CODEC_ID_HEVC) {
    if (name == "main") return 0;
    if (name == "main10") return 1;
    if (name == "rext") return 2;
  }
  return -1;
}

int LevelIdcOf(const std::string& AText) {
  if (AText.empty()) return -1;
  char* end = nullptr;
  const double value = std::strtod(AText.c_str(), &end);
  if (end == AText.c_str() || *end != '\0' || value <= 0) return -1;
  // The encoder reads values below 7 as levels ("3.1") and the others as level_idc ("31").
  return value < 7 ? static_cast<int>(std::lround(value * 10)) : static_cast<int>(std::lround(value));
}

std::string LevelText(int ALevelIdc) {
  // 52 gives "5.2" and 30 gives "3".
  if (ALevelIdc % 10 == 0) return std::to_string(ALevelIdc / 10);
  return std::to_string(ALevelIdc / 10) + "." + std::to_string(ALevelIdc % 10);
}

}  // namespace encoder
