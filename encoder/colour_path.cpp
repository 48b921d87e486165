/*
 * Picks how an output's colours are handled from the probed video stream and the output record.
 * OutputBits reads the depth from a "pix_fmt" line, else from the codec and the input's depth.
 * ChooseColourPath tone-maps only a PQ or HLG input whose output holds 8 bits; otherwise it only
 * tags colours the input leaves unspecified.
 */
#include "encoder/colour_path.h"

#include <algorithm>
#include <array>
#include <optional>
#include <regex>

#include "encoder/option_text.h"
#include "platform/str_convert.h"

namespace encoder {

namespace {

std::optional<std::string> PixelFormatOption(const std::string& AText) {
  const std::optional<std::string> format = LastOptionValue(AText, "pix_fmt");
  if (!format) return std::nullopt;
  return platform::LowerCase(*format);
}

// Bits of a pixel format named like the library's: "yuv420p10le",
// "gbrp12le", "gray10le" and "p010le" are deep, "yuv420p" and "nv12" are 8.
int BitsOfFormatName(const std::string& AName) {
  static const std::regex kSemiPlanar("^p0(10|12|16)");
  static const std::regex kDeep("(p|gray)(9|10|12|14|16)(le|be)?$");
  std::smatch match;
  // "p010le" matches the semi-planar pattern and gives 10, "yuv444p16le" matches the deep one and
  // gives 16, and "yuv420p", "nv12" and "yuvj420p" match neither and give 8.
  if (std::regex_search(AName, match, kSemiPlanar)) return std::stoi(match[1]);
  if (std::regex_search(AName, match, kDeep)) return std::stoi(match[2]);
  return 8;
}

bool EncodesDeepPictures(const std::string& ACodec) {
  static const std::array<const char*, 8> kCodecs = {"libx265", "hevc", "libx264", "h264",
                                                     "libvpx-vp9", "libaom-av1", "libsvtav1", "prores"};
  const std::string codec = platform::LowerCase(ACodec);
  return std::any_of(kCodecs.begin(), kCodecs.end(), [&](const char* AName) { return codec == AName; });
}

const char* HighDynamicRangeName(AVColorTransferCharacteristic ATransfer) {
  if (ATransfer == AVCOL_TRC_SMPTE2084) return "PQ";
  if (ATransfer == AVCOL_TRC_ARIB_STD_B67) return "HLG";
  return nullptr;
}

// The colours players take an untagged picture to have: BT.709 from 720
// lines up, BT.601 below (with the 625-line primaries for PAL frames), in
// limited range; the output says so, since scaling to another size would
// otherwise make players take it for the other one.
std::string AssumedColourOptions(const TVideoStreamInfo& AInfo, const TOutputOptions& AOutput) {
  const bool tagged = AInfo.ColorPrimaries != AVCOL_PRI_UNSPECIFIED || AInfo.ColorTransfer != AVCOL_TRC_UNSPECIFIED ||
                      AInfo.ColorSpace != AVCOL_SPC_UNSPECIFIED;
  std::string options;
  if (!tagged) {
    // A picture counts as high from 1280 wide even with fewer lines, so 1280x544 gets BT.709.
    // Untagged 720x576 gets bt470bg primaries with smpte170m transfer and matrix, and 720x480 gets
    // smpte170m throughout.
    const bool high = AInfo.Height >= 720 || AInfo.Width >= 1280;
    const bool pal = AInfo.Height == 576 || AInfo.Height == 288;
    const char* primaries = high ? "bt709" : pal ? "bt470bg" : "smpte170m";
    const char* matrix = high ? "bt709" : "smpte170m";
    options = std::string("color_primaries=") + primaries + "<CRLF>color_trc=" + matrix + "<CRLF>colorspace=" + matrix;
  }
  // A "yuvj" pixel format is full range, so only other outputs of an input with no range are
  // tagged limited.
  const bool fullRangeOutput = PixelFormatOption(AOutput.ExtOptions).value_or("").starts_with("yuvj");
  if (AInfo.ColorRange == AVCOL_RANGE_UNSPECIFIED && !fullRangeOutput) {
    options += std::string(options.empty() ? "" : "<CRLF>") + "color_range=tv";
  }
  return options;
}

}  // namespace

int OutputBits(const TOutputOptions& AOutput, int AInputBits) {
  if (const auto format = PixelFormatOption(AOutput.ExtOptions)) return BitsOfFormatName(*format);
  // Without a "pix_fmt" line, a 10-bit input to libx265 keeps 10 bits, an input reporting 0 bits
  // still gives 8, and any codec outside the list gives 8.
  return EncodesDeepPictures(AOutput.VideoCodec) ? std::max(AInputBits, 8) : 8;
}

TColourPath ChooseColourPath(const TVideoStreamInfo& AInfo, const TOutputOptions& AOutput) {
  TColourPath path;
  const char* range = HighDynamicRangeName(AInfo.ColorTransfer);
  // An HDR input going to an output of more than 8 bits is not tone-mapped and only gets the
  // assumed colour tags.
  if (!range || OutputBits(AOutput, AInfo.BitsPerComponent) > 8) {
    path.Options = AssumedColourOptions(AInfo, AOutput);
    return path;
  }
  // The filters end in the output's own pixel format, yuv420p when the option text names none.
  const std::string format = PixelFormatOption(AOutput.ExtOptions).value_or("yuv420p");
  path.ToneMapped = true;
  path.Filters =
      "zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,tonemap=tonemap=hable:desat=0,"
      "zscale=t=bt709:m=bt709:r=tv,format=" + format;
  path.Options = "color_primaries=bt709<CRLF>color_trc=bt709<CRLF>colorspace=bt709<CRLF>color_range=tv";
  path.Note = std::string(range) + " tone-mapped to BT.709";
  return path;
}

}  // namespace encoder
