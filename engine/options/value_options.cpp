// Option handlers for video and audio values: bit rates, frame rate and size,
// aspect, pixel and sample formats, quantisers, passes, tags, matrices and the
// statistics file.

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "engine/ffmpeg_exception.h"
#include "engine/options/option_table.h"
#include "platform/format.h"
#include "platform/special_folders.h"
#include "platform/str_convert.h"

namespace engine {

namespace {

using media::ff::avutil;

// A quantisation matrix has 8x8 = 64 coefficients of 16 bits each.
constexpr int kMatrixSize = 64;
constexpr int kFormatLineSize = 128;

// Refuse always throws, so no handler continues past a call to it.
[[noreturn]] void Refuse(const std::string& AMessage) { throw FFmpegException(AMessage); }

}  // namespace

void TOptionTable::BitRate(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue) {
  // The value is first given to the generic setter. A refusal raises only when the engine halts on
  // invalid options; otherwise it is dropped and no warning is checked.
  if (!SetGeneric(AEngine, AName, AValue)) {
    if (AEngine.FHaltOnInvalidOption) Refuse(media::LastOptionError());
    return;
  }
  // Names starting with 'a' read back from the audio codec options, and all others from the video
  // ones. A stored value under 1000, such as "800" meant as kbit/s, logs the warning.
  const AVMediaType type = AName.rfind('a', 0) == 0 ? AVMEDIA_TYPE_AUDIO : AVMEDIA_TYPE_VIDEO;
  int64_t bitRate = 0;
  avutil.av_opt_get_int(AEngine.FOptions.avcodec_opts[type].get(), "b", 0, &bitRate);
  if (bitRate < 1000) {
    AEngine.Log(media::llWarning,
                "WARNING: The bitrate parameter is set too low. It takes bits/s as argument, not kbits/s");
  }
}

void TOptionTable::FrameRate(TCustomFFmpeg& AEngine, const std::string&, const std::string& AValue) {
  // An empty value leaves the frame rate unchanged. Otherwise av_parse_video_rate accepts forms
  // such as "25" or "30000/1001".
  if (AValue.empty()) return;
  AVRational rate{0, 0};
  if (avutil.av_parse_video_rate(&rate, AValue.c_str()) < 0) Refuse("Incorrect frame rate");
  AEngine.Fframe_rate = rate;
}

void TOptionTable::FrameSize(TCustomFFmpeg& AEngine, const std::string&, const std::string& AValue) {
  // An empty value leaves the size unchanged, and a refused size leaves both width and height
  // unchanged.
  if (AValue.empty()) return;
  int width = 0;
  int height = 0;
  if (avutil.av_parse_video_size(&width, &height, AValue.c_str()) < 0) Refuse("Incorrect frame size");
  AEngine.Fframe_width = width;
  AEngine.Fframe_height = height;
}

void TOptionTable::Aspect(TCustomFFmpeg& AEngine, const std::string&, const std::string& AValue) {
  double aspect = 0;
  const size_t colon = AValue.find(':');
  // "16:9" gives 16/9 = 1.777…, and a plain number such as "1.333" is read as a float. "4:0",
  // "x:y" or an unreadable number all give 0, which is refused.
  if (colon != std::string::npos) {
    const int width = platform::StrToIntDef(AValue.substr(0, colon), 0);
    const int height = platform::StrToIntDef(AValue.substr(colon + 1), 0);
    if (height > 0) aspect = static_cast<double>(width) / height;
  } else {
    aspect = platform::StrToFloatDef(AValue, 0);
  }
  if (aspect == 0) Refuse("Incorrect aspect ratio specification.");
  AEngine.Fframe_aspect_ratio = static_cast<float>(aspect);
}

void TOptionTable::PixelFormat(TCustomFFmpeg& AEngine, const std::string&, const std::string& AValue) {
  if (AValue == "list") {
    char line[kFormatLineSize];
    // The loop starts at -1 so that av_get_pix_fmt_string writes the header line first. Format ids
    // without a descriptor are skipped.
    for (int format = -1; format < AV_PIX_FMT_NB; ++format) {
      if (format >= 0 && !avutil.av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format))) continue;
      avutil.av_get_pix_fmt_string(line, sizeof line, static_cast<AVPixelFormat>(format));
      AEngine.Log(media::llInfo, platform::Trim(line));
    }
    return;
  }
  const AVPixelFormat format = avutil.av_get_pix_fmt(AValue.c_str());
  if (format == AV_PIX_FMT_NONE) Refuse(platform::Format("Unknown pixel format requested: %s", AValue));
  AEngine.Fframe_pix_fmt = format;
}

void TOptionTable::SampleFormat(TCustomFFmpeg& AEngine, const std::string&, const std::string& AValue) {
  if (AValue == "list") {
    char line[kFormatLineSize];
    // As with pixel formats, -1 produces the header line first.
    for (int format = -1; format < AV_SAMPLE_FMT_NB; ++format) {
      avutil.av_get_sample_fmt_string(line, sizeof line, static_cast<AVSampleFormat>(format));
      AEngine.Log(media::llInfo, platform::Trim(line));
    }
    return;
  }
  const AVSampleFormat format = avutil.av_get_sample_fmt(AValue.c_str());
  if (format == AV_SAMPLE_FMT_NONE) Refuse(platform::Format("Invalid sample format \"%s\"", AValue));
  AEngine.Faudio_sample_fmt = format;
}

void TOptionTable::RemovedCrop(TCustomFFmpeg&, const std::string&, const std::string&) {
  Refuse("Removed, use the crop filter instead");
}

void TOptionTable::RemovedPad(TCustomFFmpeg&, const std::string&, const std::string&) {
  Refuse("Removed, use the pad filter instead");
}

void TOptionTable::QScale(TCustomFFmpeg& AEngine, const std::string&, const std::string& AValue) {
  const double q = platform::StrToFloat(AValue);
  // The negated range test also refuses NaN. A value that is not a number raises from StrToFloat
  // before this check.
  if (!(q > 0 && q <= 255)) Refuse("qscale must be > 0.0 and <= 255");
  AEngine.Fvideo_qscale = static_cast<float>(q);
}

void TOptionTable::Pass(TCustomFFmpeg& AEngine, const std::string&, const std::string& AValue) {
  const int pass = platform::StrToInt(AValue);
  // Only 1 and 2 are kept; for example, "3" is refused and Fdo_pass is left unchanged.
  if (pass != 1 && pass != 2) Refuse("pass number can be only 1 or 2");
  AEngine.Fdo_pass = pass;
}

void TOptionTable::PassLogFile(TCustomFFmpeg& AEngine, const std::string&, const std::string& AValue) {
  AEngine.Fpass_logfilename_prefix = AValue;
  // Encoders with statistics files of their own take the prefix as an option;
  // for the others the name is unknown, which does not matter.
  SetGeneric(AEngine, "passlogfile", AValue);
}

void TOptionTable::TopFieldFirst(TCustomFFmpeg& AEngine, const std::string&, const std::string& AValue) {
  const int top = platform::StrToInt(AValue);
  AEngine.Ftop_field_first = top;
  // The same number is also handed to the generic setter as "top", and its refusal is ignored.
  SetGeneric(AEngine, "top", platform::IntToStr(top));
}

void TOptionTable::Tag(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue) {
  if (AValue.empty()) return;
  uint32_t TEngineOptions::*field = nullptr;
  if (AName == "atag") {
    field = &TEngineOptions::Faudio_codec_tag;
  } else if (AName == "vtag") {
    field = &TEngineOptions::Fvideo_codec_tag;
  } else if (AName == "stag") {
    field = &TEngineOptions::Fsubtitle_codec_tag;
  } else {
    // Names other than "atag", "vtag" and "stag" are refused before the value is read.
    Refuse(platform::Format("Invalid tag parmeter %s", AName));
  }
  int number = 0;
  // An integer value is stored as it stands, so "5" gives 5.
  if (platform::TryStrToInt(AValue, number)) {
    Options(AEngine).*field = static_cast<uint32_t>(number);
    return;
  }
  if (AValue.size() != 4) Refuse("tag parameter must be 4 chars or int value");
  // The first character goes to the lowest byte.
  uint32_t tag = 0;
  // The first character goes to the lowest byte: "mp4v" gives 'm' | 'p'<<8 | '4'<<16 | 'v'<<24.
  for (int i = 3; i >= 0; --i) tag = (tag << 8) | static_cast<unsigned char>(AValue[i]);
  Options(AEngine).*field = tag;
}

void TOptionTable::Matrix(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue) {
  // Any name other than "intra_matrix" selects the inter matrix.
  TQuantMatrixPtr& matrix = AName == "intra_matrix" ? AEngine.Fintra_matrix : AEngine.Finter_matrix;
  const size_t bytes = kMatrixSize * sizeof(uint16_t);
  // The buffer is allocated once with av_mallocz and zeroed on reuse. A refusal midway therefore
  // leaves the earlier coefficients set and the rest zero.
  if (!matrix) {
    matrix.reset(static_cast<uint16_t*>(avutil.av_mallocz(bytes)));
    if (!matrix) throw std::bad_alloc();
  } else {
    std::memset(matrix.get(), 0, bytes);
  }
  // Each coefficient is the number at the start of its item; the last one
  // needs no comma after it.
  const char* item = AValue.c_str();
  for (int i = 0; i < kMatrixSize; ++i) {
    // atoi reads only the leading number of the item, so " 8,16" gives 8, and an item with no
    // number gives 0.
    matrix.get()[i] = static_cast<uint16_t>(std::atoi(item));
    if (i == kMatrixSize - 1) break;
    item = std::strchr(item, ',');
    // Fewer than 64 items are refused: with 63 items, the search after coefficient 62 finds no
    // comma and reports "coeff 62". Items past the 64th are ignored.
    if (!item) Refuse(platform::Format("Syntax error in matrix \"%s\" at coeff %d", AValue, i));
    ++item;
  }
}

void TOptionTable::VStats(TCustomFFmpeg& AEngine, const std::string&, const std::string& AValue) {
  // Clearing first makes "0" turn statistics off. Any other value is not read itself: the name
  // comes from the local time, so 14:05:09 gives "vstats_140509.log" in the application folder.
  AEngine.Fvstats_filename.clear();
  if (AValue == "0") return;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char time[16];
  std::strftime(time, sizeof time, "%H%M%S", &local);
  AEngine.Fvstats_filename = platform::Format("%svstats_%s.log", platform::ApplicationFolder(), time);
}

}  // namespace engine
