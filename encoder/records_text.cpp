/*
 * Writes the input record's three fields and then the output record's fields as "name=value"
 * lines, in a fixed order, with the numeric fields written in decimal.
 */
#include "encoder/records_text.h"

namespace encoder {

std::string RecordsText(const TInputOptions& AInput, const TOutputOptions& AOutput) {
  std::string text;
  // Each call appends one newline-ended line, so the text ends with a newline, and each value goes
  // in as it is, unescaped.
  const auto line = [&text](const char* AName, const std::string& AValue) {
    text += std::string(AName) + "=" + AValue + "\n";
  };
  line("input.FileName", AInput.FileName);
  line("input.ForceFormat", AInput.ForceFormat);
  line("input.ExtOptions", AInput.ExtOptions);
  line("output.FileName", AOutput.FileName);
  line("output.ExtOptions", AOutput.ExtOptions);
  line("output.VideoCodec", AOutput.VideoCodec);
  // Numbers go through std::to_string, so a bitrate of 128000 gives "output.VideoBitrate=128000"
  // and zero gives "0".
  line("output.VideoBitrate", std::to_string(AOutput.VideoBitrate));
  line("output.FrameRate", AOutput.FrameRate);
  line("output.FrameSize", AOutput.FrameSize);
  line("output.VideoFilters", AOutput.VideoFilters);
  line("output.AudioCodec", AOutput.AudioCodec);
  line("output.AudioBitrate", std::to_string(AOutput.AudioBitrate));
  line("output.AudioSampleRate", std::to_string(AOutput.AudioSampleRate));
  line("output.AudioChannels", std::to_string(AOutput.AudioChannels));
  return text;
}

}  // namespace encoder
