/*
 * Checks the text side of the option records: how option text splits into name and value lines,
 * how the input and output records pick named fields out of that text and keep the other lines as
 * extra text, how a local date-time becomes Unix seconds, and that the Init functions put every
 * field back to its default. Each test calls these free functions directly, with no task or engine
 * built.
 */
#include "encoder/option_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace encoder {
namespace {

using Lines = std::vector<TOptionLine>;

TEST(OptionTextTest, LinesAreSplitAtBreaksAndAtTheFirstEquals) {
  struct Case {
    const char* text;
    Lines lines;
  };
  // Blanks and breaks at the ends of a line go, and the split is at the first '=' only, so vf
  // keeps "scale=320:240"; spaces beside the '=' stay, as in "name " and " value"; an empty line
  // between two breaks stays as an empty pair, while text of only blanks and breaks gives no
  // lines.
  const Case cases[] = {
      {"vcodec=mpeg4<CRLF>b=500000", {{"vcodec", "mpeg4"}, {"b", "500000"}}},
      {"a=1\r\nb=2\rc=3\nd=4", {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}}},
      {"  \t vf=scale=320:240 \r\n", {{"vf", "scale=320:240"}}},
      {"an", {{"an", ""}}},
      {" name = value ", {{"name ", " value"}}},
      {"a=1<CRLF><CRLF>b=2", {{"a", "1"}, {"", ""}, {"b", "2"}}},
      {"", {}},
      {" \r\n ", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseOptionText(c.text), c.lines) << c.text;
}

TEST(OptionTextTest, InputTextTakesTimeStartByNameAndKeepsTheRest) {
  const TInputOptions options = InputOptionsFromText("TIMESTART=5000000<CRLF>newvideo=<CRLF>f=avi");
  EXPECT_EQ(options.TimeStart, 5000000);
  // TIMESTART is matched whatever its case and removed; every other line is kept and ended by a
  // newline, whatever separator it had.
  EXPECT_EQ(options.ExtOptions, "newvideo=\nf=avi\n");
  // A value that is not a number, or a start time under another name such as ss, leaves TimeStart
  // at AV_NOPTS_VALUE.
  EXPECT_EQ(InputOptionsFromText("timestart=soon").TimeStart, AV_NOPTS_VALUE);
  EXPECT_EQ(InputOptionsFromText("ss=2").TimeStart, AV_NOPTS_VALUE);
}

TEST(OptionTextTest, OutputTextTakesFlagsAndTimesByName) {
  const TOutputOptions options = OutputOptionsFromText(
      "audiohook=1\nVideoInputHook=yes\nVIDEOOUTPUTHOOK=0\nFrameInputHook=\nJoin=1\n"
      "VideoHookBitsPixel=32\nTimeStart=1000\nTimeLength=30000000\nvcodec=mpeg4\nab=64000");
  EXPECT_TRUE(options.AudioHook);
  EXPECT_TRUE(options.VideoInputHook);
  EXPECT_FALSE(options.VideoOutputHook);
  // FrameOutputHook is absent from the text and stays false.
  EXPECT_TRUE(options.FrameInputHook);  // only "0" is false
  EXPECT_FALSE(options.FrameOutputHook);
  EXPECT_TRUE(options.Join);
  EXPECT_EQ(options.VideoHookBitsPixel, 32);
  EXPECT_EQ(options.TimeStart, 1000);
  EXPECT_EQ(options.TimeLength, 30000000);
  EXPECT_EQ(options.ExtOptions, "vcodec=mpeg4\nab=64000\n");

  const TOutputOptions fallback = OutputOptionsFromText("VideoHookBitsPixel=deep\nTimeLength=x");
  // Unparsable numbers fall back to the defaults: 24 bits per pixel and no length.
  EXPECT_EQ(fallback.VideoHookBitsPixel, 24);
  EXPECT_EQ(fallback.TimeLength, AV_NOPTS_VALUE);
}

TEST(OptionTextTest, DateTimesBecomeUnixSecondsWithTheBias) {
  // 2000-01-01 00:00 is day 36526; one hour west of UTC adds 3600 s.
  EXPECT_EQ(DateTimeToUnixSeconds(36526.0, 0), 946684800);
  EXPECT_EQ(DateTimeToUnixSeconds(36526.0, 60), 946684800 + 3600);
  // A negative bias, east of UTC, subtracts: -120 minutes takes off 7200 s.
  EXPECT_EQ(DateTimeToUnixSeconds(36526.0, -120), 946684800 - 7200);
  // Rounded to the nearest second.
  EXPECT_EQ(DateTimeToUnixSeconds(25569.0 + 0.6 / 86400, 0), 1);
  // The current local time and bias give the current time.
  const int64_t now = DateTimeToUnixSeconds(CurrentLocalDateTime(), CurrentTimeZoneBias());
  EXPECT_NEAR(static_cast<double>(now), static_cast<double>(std::time(nullptr)), 2.0);
}

TEST(OptionRecordsTest, InitRestoresEveryDefault) {
  TOutputOptions output;
  output.VideoCodec = "x";
  output.Info.Year = 2000;
  output.AudioSyncMethod = 5;
  output.VideoHookBitsPixel = 8;
  // Fields set beforehand are all reset, including the nested Info, whose Year and TimeStamp go
  // back to -1.
  InitOutputOptions(output);
  EXPECT_TRUE(output.VideoCodec.empty());
  EXPECT_EQ(output.Info.Year, -1);
  EXPECT_EQ(output.Info.TimeStamp, -1.0);
  EXPECT_EQ(output.AudioSyncMethod, 0);
  EXPECT_EQ(output.VideoSyncMethod, -1);
  EXPECT_EQ(output.VideoHookBitsPixel, 24);
  EXPECT_EQ(output.NormDefault, ntPAL);
  EXPECT_EQ(output.TimeLength, AV_NOPTS_VALUE);
  TInputOptions input;
  input.ProgramID = 3;
  input.TimeStart = 0;
  InitInputOptions(input);
  EXPECT_EQ(input.ProgramID, -1);
  EXPECT_EQ(input.TimeStart, AV_NOPTS_VALUE);
}

}  // namespace
}  // namespace encoder
