/*
 * Reads option text into name/value lines and builds the input and output option records from
 * those lines. It also converts date-times between days since 1899-12-30 and Unix seconds.
 * ParseOptionText is the only reader: it trims the text, makes every line break LF through
 * NormaliseBreaks, then splits it. LastOptionValue and both record builders walk its lines in
 * order, so a later line for the same field overwrites an earlier one. Lines that no builder takes
 * are written back into ExtOptions as name=value followed by LF.
 */
#include "encoder/option_text.h"

#include <cmath>
#include <ctime>

#include "platform/str_convert.h"

namespace encoder {

namespace {

// CR LF, a lone CR and "<CRLF>" each become LF.
std::string NormaliseBreaks(std::string_view AText) {
  static constexpr std::string_view kMarker = "<CRLF>";
  std::string text;
  text.reserve(AText.size());
  for (size_t i = 0; i < AText.size(); ++i) {
    if (AText[i] == '\r') {
      text += '\n';
      // CR LF counts as one break: the LF is skipped, so "a\r\nb" gives "a\nb" rather than an
      // empty line between them.
      if (i + 1 < AText.size() && AText[i + 1] == '\n') ++i;
    } else if (AText.substr(i, kMarker.size()) == kMarker) {
      text += '\n';
      // This lands on the marker's last character, and the loop's ++i then steps past it, so
      // "a<CRLF>b" gives "a\nb".
      i += kMarker.size() - 1;
    } else {
      text += AText[i];
    }
  }
  return text;
}

void AppendLine(std::string& AText, const TOptionLine& ALine) {
  AText += ALine.first;
  AText += '=';
  AText += ALine.second;
  AText += '\n';
}

// A value that does not convert gives AV_NOPTS_VALUE, FFmpeg's mark for no time.
int64_t TimeOrNone(const std::string& AValue) { return platform::StrToInt64Def(AValue, AV_NOPTS_VALUE); }

}  // namespace

std::vector<TOptionLine> ParseOptionText(std::string_view AText) {
  const std::string text = NormaliseBreaks(platform::Trim(AText));
  std::vector<TOptionLine> lines;
  // Empty or blank text gives no lines at all, not one line with an empty name.
  if (text.empty()) return lines;
  size_t start = 0;
  while (true) {
    const size_t end = text.find('\n', start);
    // When no further LF follows, the rest of the text is the last line. A blank line in the
    // middle becomes a line with an empty name.
    const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const size_t equals = line.find('=');
    if (equals == std::string::npos) {
      lines.emplace_back(line, std::string());
    } else {
      // Only the first "=" splits, so "a=b=c" gives the name "a" and the value "b=c".
      lines.emplace_back(line.substr(0, equals), line.substr(equals + 1));
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

std::optional<std::string> LastOptionValue(std::string_view AText, std::string_view AName) {
  std::optional<std::string> value;
  for (const auto& [name, text] : ParseOptionText(AText)) {
    // Only the line's name is lowered, so AName matches only when it is given in lower case. Each
    // match overwrites value, which leaves the last one.
    if (platform::LowerCase(name) == AName) value = platform::Trim(text);
  }
  return value;
}

TInputOptions InputOptionsFromText(std::string_view AText) {
  TInputOptions options;
  for (const TOptionLine& line : ParseOptionText(AText)) {
    if (platform::SameText(line.first, "TimeStart")) {
      options.TimeStart = TimeOrNone(line.second);
    } else {
      AppendLine(options.ExtOptions, line);
    }
  }
  return options;
}

TOutputOptions OutputOptionsFromText(std::string_view AText) {
  TOutputOptions options;
  const std::pair<const char*, bool TOutputOptions::*> flags[] = {
      {"AudioHook", &TOutputOptions::AudioHook},           {"VideoInputHook", &TOutputOptions::VideoInputHook},
      {"VideoOutputHook", &TOutputOptions::VideoOutputHook}, {"FrameInputHook", &TOutputOptions::FrameInputHook},
      {"FrameOutputHook", &TOutputOptions::FrameOutputHook}, {"Join", &TOutputOptions::Join},
  };
  for (const TOptionLine& line : ParseOptionText(AText)) {
    bool taken = false;
    for (const auto& [name, field] : flags) {
      if (!platform::SameText(line.first, name)) continue;
      // Any value except exactly "0" sets the flag, so "Join=" and "Join=no" both give true.
      options.*field = line.second != "0";
      taken = true;
    }
    // A flag line never reaches the checks below or ExtOptions.
    if (taken) continue;
    if (platform::SameText(line.first, "VideoHookBitsPixel")) {
      options.VideoHookBitsPixel = platform::StrToIntDef(line.second, 24);
    } else if (platform::SameText(line.first, "TimeStart")) {
      options.TimeStart = TimeOrNone(line.second);
    } else if (platform::SameText(line.first, "TimeLength")) {
      options.TimeLength = TimeOrNone(line.second);
    } else {
      AppendLine(options.ExtOptions, line);
    }
  }
  return options;
}

int64_t DateTimeToUnixSeconds(double ATimeStamp, int ABiasMinutes) {
  constexpr double kUnixEpochDays = 25569.0;  // 1970-01-01 in days since 1899-12-30
  // The bias is turned into days. For example, ATimeStamp 25570.5 with bias -60 gives (25570.5 -
  // 25569 - 60/1440) * 86400 = 126000 seconds.
  return std::llround((ATimeStamp - kUnixEpochDays + ABiasMinutes / 1440.0) * 86400.0);
}

int CurrentTimeZoneBias() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_gmtoff is in seconds east of UTC, so two hours east (7200) gives a bias of -120.
  return static_cast<int>(-local.tm_gmtoff / 60);
}

double CurrentLocalDateTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The offset is added to UTC seconds to get local wall-clock seconds. For example, now = 0 one
  // hour east gives 3600 seconds, which is 25569.041667 days.
  const int64_t localSeconds = static_cast<int64_t>(now) + local.tm_gmtoff;
  return 25569.0 + static_cast<double>(localSeconds) / 86400.0;
}

}  // namespace encoder
