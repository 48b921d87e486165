/*
 * Decides for each stream on its own whether a video or sound stream can be copied unchanged into
 * the output, and sets an output record up to copy it. Each Misfit helper checks one kind of
 * device limit. It returns an empty string when the stream fits, or a short reason for people when
 * it does not. VideoMisfit and AudioMisfit run these helpers in a fixed order and stop at the
 * first reason. DecideVideo and DecideAudio check the host's choice before the limits.
 * StreamWaysText and StreamWayLine put the resulting TStreamWay into words, and CopyVideoStream
 * and CopyAudioStream change the record for a copied stream.
 */
#include "encoder/pass_through.h"

#include <cmath>
#include <cstdlib>

#include "encoder/frame_rate_cap.h"
#include "encoder/profile_output_records.h"
#include "platform/format.h"

namespace encoder {

namespace {

constexpr double kSameRate = 0.002;  // average and base rate this close: a constant rate

std::string CodecName(AVCodecID ACodec) {
  const char* name = media::ff::avcodec.avcodec_get_name(ACodec);
  return name ? name : "unknown";
}

std::string StreamProfileName(AVCodecID ACodec, int32_t AProfile) {
  const char* name = media::ff::avcodec.avcodec_profile_name(ACodec, AProfile);
  return name ? name : "unknown";
}

std::string RankName(AVCodecID ACodec, int ARank) {
  // The rank is the array index: H.264 rank 2 reads "High" and HEVC rank 1 reads "Main 10". Any
  // other codec, or a rank out of range, reads "unknown".
  static const char* const kH264[] = {"Baseline", "Main", "High", "High 10", "High 4:2:2", "High 4:4:4"};
  static const char* const kHevc[] = {"Main", "Main 10", "Rext"};
  if (ACodec == AV_CODEC_ID_H264 && ARank >= 0 && ARank < 6) return kH264[ARank];
  if (ACodec == AV_CODEC_ID_HEVC && ARank >= 0 && ARank < 3) return kHevc[ARank];
  return "unknown";
}

// Rounds to the nearest kilobit: 1499 gives "1 kb/s" and 1500 gives "2 kb/s".
std::string KiloBits(int64_t ABitRate) { return std::to_string((ABitRate + 500) / 1000) + " kb/s"; }

// A side equal to the box's side still fits.
bool Inside(TFrameSize ASize, TFrameSize ABox) { return ASize.Width <= ABox.Width && ASize.Height <= ABox.Height; }

bool ContainerHolds(const std::string& AContainer, AVCodecID ACodec) {
  const AVOutputFormat* format = media::ff::avformat.av_guess_format(AContainer.c_str(), nullptr, nullptr);
  // Only an answer of 1 counts as yes. A 0, a negative "cannot tell" answer, and a container name
  // with no muxer all count as no.
  return format && media::ff::avformat.avformat_query_codec(format, ACodec, FF_COMPLIANCE_NORMAL) == 1;
}

std::string CodecMisfit(AVCodecID AStream, AVCodecID ADevice, const std::string& ADeviceName) {
  // When the device codec is unknown, nothing is copied, not even a stream with the same ID.
  if (ADevice == AV_CODEC_ID_NONE) return "the profile's codec " + ADeviceName + " is unknown";
  if (AStream != ADevice) return "codec " + CodecName(AStream) + ", not " + CodecName(ADevice);
  return {};
}

std::string ProfileMisfit(const TVideoStreamInfo& AInfo, const TDeviceLimits& ALimits) {
  // A negative ProfileRank sets no profile limit. When there is a limit, a stream profile without
  // a rank is refused.
  if (ALimits.ProfileRank >= 0) {
    const int rank = VideoProfileRank(AInfo.CodecId, AInfo.Profile);
    if (rank < 0 || rank > ALimits.ProfileRank) {
      return "profile " + StreamProfileName(AInfo.CodecId, AInfo.Profile) + " above " +
             RankName(ALimits.VideoCodec, ALimits.ProfileRank);
    }
  }
  // A level of 0 or below sets no limit. When there is a limit, a stream whose level is unknown is
  // refused.
  if (ALimits.Level > 0) {
    if (AInfo.Level <= 0) return "level unknown";
    if (AInfo.Level > ALimits.Level) return "level " + LevelText(AInfo.Level) + " above " + LevelText(ALimits.Level);
  }
  return {};
}

std::string SizeMisfit(const TVideoStreamInfo& AInfo, const TDeviceLimits& ALimits) {
  // A device with fixed frame sizes never takes a copied stream, whatever its size.
  if (ALimits.FixedFrame) return "the device takes fixed frame sizes";
  if (AInfo.Width <= 0 || AInfo.Height <= 0) return "size unknown";
  if (!ALimits.Box) return {};
  const TFrameSize stored = TurnedStoredSize(AInfo, ALimits.TurnsUpright);
  const TFrameSize displayed = DisplayedSize(AInfo, ALimits.TurnsUpright);
  // Both the shown shape and the stored pixels must fit. For example, 720x576 with sample aspect
  // 16:11 is shown as 1047x576, so a 1024x576 box refuses it even though 720x576 fits.
  if (!Inside(displayed, *ALimits.Box) || !Inside(stored, *ALimits.Box)) {
    return "size " + FrameSizeText(displayed) + " outside " + FrameSizeText(*ALimits.Box);
  }
  return {};
}

std::string RateMisfit(const TVideoStreamInfo& AInfo, const TDeviceLimits& ALimits) {
  if (!ALimits.FrameRate) return {};
  const AVRational rate = AInfo.FrameRate;
  if (rate.num <= 0 || rate.den <= 0) return "frame rate unknown";
  // Compared as the picture plan compares it with its ceiling.
  if (AboveFrameRateCeiling(rate, *ALimits.FrameRate)) {
    return FrameRateForPeople(rate) + " fps above " + FrameRateForPeople(*ALimits.FrameRate);
  }
  const AVRational base = AInfo.BaseFrameRate;
  // An average more than 0.2 % off the base rate means the rate is variable. 29.97 against 30 is
  // off by 0.1 % and passes; 25 against 50 fails. When the base rate is unknown, this test is
  // skipped.
  if (base.num > 0 && base.den > 0 && std::fabs(av_q2d(rate) / av_q2d(base) - 1) > kSameRate) {
    return "variable frame rate (" + FrameRateForPeople(rate) + " fps on average)";
  }
  return {};
}

std::string BitRateMisfit(int64_t ABitRate, int64_t AMost) {
  // A limit of 0 or below means there is none. When there is a limit, an unknown bit rate is
  // refused.
  if (AMost <= 0) return {};
  if (ABitRate <= 0) return "bit rate unknown";
  if (ABitRate > AMost) return "bit rate " + KiloBits(ABitRate) + " above " + KiloBits(AMost);
  return {};
}

std::string ContainerMisfit(AVCodecID ACodec, const std::string& AContainer) {
  if (AContainer.empty()) return "the output's container is unknown";
  if (!ContainerHolds(AContainer, ACodec)) return CodecName(ACodec) + " does not go into " + AContainer;
  return {};
}

std::string PixelFormatMisfit(AVPixelFormat AFormat, const std::string& ADevice) {
  const char* format = media::ff::avutil.av_get_pix_fmt_name(AFormat);
  // FFmpeg's name for the stream's format must equal the device's text exactly. A format that
  // FFmpeg cannot name never fits.
  if (format && ADevice == format) return {};
  return "pixel format " + std::string(format ? format : "unknown") + ", not " + ADevice;
}

std::string SampleRateMisfit(int32_t ARate, const std::vector<int32_t>& ARates) {
  // An empty list allows any rate. Otherwise the rate must be in the list, e.g. 32000 against
  // 44100 and 48000 gives "32000 Hz, not 44100, 48000 Hz".
  if (ARates.empty()) return {};
  for (const int32_t rate : ARates) {
    if (rate == ARate) return {};
  }
  std::string list;
  for (const int32_t rate : ARates) list += (list.empty() ? "" : ", ") + std::to_string(rate);
  return platform::Format("%d Hz, not %s Hz", ARate, list.c_str());
}

}  // namespace

TCopyRules CopyRulesOf(const TOutputOptions& AProfile, const TPassThrough& AChoice) {
  return {AChoice, DeviceLimitsOf(AProfile, AChoice.SampleRates)};
}

std::string VideoMisfit(const TVideoStreamInfo& AInfo, int64_t ABitRate, const TDeviceLimits& ALimits) {
  // The limits in order; the first one broken is named and the later ones are not looked at.
  std::string misfit = CodecMisfit(AInfo.CodecId, ALimits.VideoCodec, ALimits.VideoCodecName);
  // The profile check runs only after the codecs match, so the device codec used to name the rank
  // is the stream's own codec.
  if (misfit.empty()) misfit = ProfileMisfit(AInfo, ALimits);
  if (misfit.empty()) misfit = PixelFormatMisfit(AInfo.PixFmt, ALimits.PixelFormat);
  if (misfit.empty()) misfit = SizeMisfit(AInfo, ALimits);
  if (misfit.empty()) misfit = RateMisfit(AInfo, ALimits);
  if (misfit.empty()) misfit = BitRateMisfit(ABitRate, ALimits.MaxVideoBitRate);
  if (misfit.empty()) misfit = ContainerMisfit(AInfo.CodecId, ALimits.Container);
  return misfit;
}

std::string AudioMisfit(const TAudioStreamInfo& AInfo, const TDeviceLimits& ALimits) {
  if (std::string misfit = CodecMisfit(AInfo.CodecId, ALimits.AudioCodec, ALimits.AudioCodecName); !misfit.empty()) {
    return misfit;
  }
  // Of the AAC profiles only LC is copied. Other codecs skip this test.
  if (AInfo.CodecId == AV_CODEC_ID_AAC && AInfo.Profile != FF_PROFILE_AAC_LOW) {
    return "AAC profile " + StreamProfileName(AInfo.CodecId, AInfo.Profile) + ", not LC";
  }
  if (std::string misfit = SampleRateMisfit(AInfo.SampleRate, ALimits.SampleRates); !misfit.empty()) return misfit;
  // Unknown channels stop the copy even when the device sets no channel limit.
  if (AInfo.Channels <= 0) return "channels unknown";
  if (ALimits.MaxChannels > 0 && AInfo.Channels > ALimits.MaxChannels) {
    return platform::Format("%d channels above %d", AInfo.Channels, ALimits.MaxChannels);
  }
  if (std::string misfit = BitRateMisfit(AInfo.BitRate, ALimits.MaxAudioBitRate); !misfit.empty()) return misfit;
  return ContainerMisfit(AInfo.CodecId, ALimits.Container);
}

TStreamWay DecideVideo(const TVideoStreamInfo& AInfo, int64_t ABitRate, const TCopyRules& ARules) {
  // The host's switch and a forced kind win over any fit. Only after them are the limits checked,
  // so the reason names the user's setting first.
  if (!ARules.Choice.Enabled) return {false, "pass-through is off"};
  if (ARules.Choice.VideoForced) {
    // The host's own reason is used in place of the generic text whenever it gives one.
    return {false, ARules.Choice.VideoReason.empty() ? "video values set for this run" : ARules.Choice.VideoReason};
  }
  std::string misfit = VideoMisfit(AInfo, ABitRate, ARules.Limits);
  // An empty reason means the stream fits and is copied.
  return {misfit.empty(), std::move(misfit)};
}

TStreamWay DecideAudio(const TAudioStreamInfo& AInfo, const TCopyRules& ARules) {
  if (!ARules.Choice.Enabled) return {false, "pass-through is off"};
  if (ARules.Choice.AudioForced) return {false, "sound values set for this run"};
  std::string misfit = AudioMisfit(AInfo, ARules.Limits);
  return {misfit.empty(), std::move(misfit)};
}

void CopyVideoStream(TOutputOptions& AOutput, AVCodecID ACodec, const std::string& AContainer) {
  // Size, rate, filters and bit rate are cleared, so that the output asks for nothing a copied
  // stream cannot meet.
  AOutput.VideoCodec = "copy";
  AOutput.FrameSize.clear();
  AOutput.FrameRate.clear();
  AOutput.VideoFilters.clear();
  AOutput.VideoBitrate = -1;
  const bool mp4Family = AContainer == "mp4" || AContainer == "mov" || AContainer == "ipod" || AContainer == "psp";
  // The hvc1 tag is set only for the MP4 family (mp4, mov, ipod, psp). Other containers keep their
  // own tag.
  if (ACodec == AV_CODEC_ID_HEVC && mp4Family) AOutput.VideoTag = "hvc1";
  // MPEG-4 Part 2 from AVI may hold B-frames packed two to a packet, which
  // players of other containers show out of order.
  if (ACodec == AV_CODEC_ID_MPEG4) AOutput.ExtOptions = AppendOptionLine(AOutput.ExtOptions, "vbsf=mpeg4_unpack_bframes");
}

void CopyAudioStream(TOutputOptions& AOutput) {
  AOutput.AudioCodec = "copy";
  // As for the video bit rate, -1 leaves no channels, sample rate or bit rate to reach.
  AOutput.AudioChannels = -1;
  AOutput.AudioSampleRate = -1;
  AOutput.AudioBitrate = -1;
}

std::string StreamWaysText(bool AHasVideo, const TStreamWay& AVideo, bool AHasAudio, const TStreamWay& AAudio) {
  std::string text;
  if (AHasVideo) text = AVideo.Copied ? "video copied" : "video converted";
  // The comma is added only after a video part. Audio alone reads "audio copied", and a file with
  // neither kind gives empty text.
  if (AHasAudio) text += std::string(text.empty() ? "" : ", ") + (AAudio.Copied ? "audio copied" : "audio converted");
  return text;
}

std::string StreamWayLine(const char* AKind, const TStreamWay& AWay) {
  std::string line = std::string(AKind) + (AWay.Copied ? " copied" : " converted");
  // A copied stream never shows a reason. A converted stream without a reason ends at "converted".
  if (!AWay.Copied && !AWay.Reason.empty()) line += ": " + AWay.Reason;
  return line;
}

}  // namespace encoder
