// Conversions of the broken-media corpus through the encoder component:
// each input is refused when its task is made, or its run ends in a named
// failure, or it gives an output that ffprobe reads; never a crash or a
// hang, and never a changed byte of the input.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "encoder/ff_encoder.h"
#include "tests/encoder/encoder_test_support.h"
#include "tests/media/broken_corpus.h"
#include "tests/platform/watchdog.h"

namespace encoder {
namespace {

using media::testing::BrokenInputPath;
using media::testing::BrokenInputTestName;
using media::testing::FileBytes;
using media::testing::kBrokenInputs;
using media::testing::TBrokenInput;
using media::testing::TConversion;
using media::testing::TFileAccessAsNobody;
using media::testing::TSource;
using platform::testing::TWatchdog;
using testing::EncoderTest;
using testing::WaitUntil;

namespace fs = std::filesystem;

// One test per entry of kBrokenInputs, each named by BrokenInputTestName.
class BrokenInputConversionTest : public EncoderTest, public ::testing::WithParamInterface<TBrokenInput> {};

TEST_P(BrokenInputConversionTest, EndsInANamedFailureOrAnOutput) {
  const TBrokenInput& input = GetParam();
  // The 120-second watchdog outlasts the 90-second wait below, and its label names the file being
  // converted.
  TWatchdog watchdog(120, std::string("converting ") + input.File);
  const fs::path path = BrokenInputPath(input, dir_);
  // The input's bytes are kept only when it is a regular file; for any other path the check at the
  // end is skipped.
  const bool regular = fs::is_regular_file(path);
  const std::string before = regular ? FileBytes(path) : std::string();

  TCustomEncoder encoder;
  TTerminateInfo taskEnd;
  bool runEnded = false;
  // OnTerminate keeps task 0's end. A call with TaskIndex -1 marks the end of the whole run, and
  // once set the flag stays set.
  encoder.OnTerminate = [&](TCustomEncoder*, const TTerminateInfo& AInfo) {
    if (AInfo.TaskIndex == 0) taskEnd = AInfo;
    runEnded = runEnded || AInfo.TaskIndex == -1;
  };
  int index = -1;
  {
    TFileAccessAsNobody unprivileged;
    if (input.Source == TSource::kUnreadable) ASSERT_TRUE(TFileAccessAsNobody::Unprivileged());
    index = encoder.AddTask(path.string());
  }
  // A refused input gets no task index, and LastErrMsg must name both the path and the expected
  // reason.
  if (input.Conversion == TConversion::kRefused) {
    ASSERT_EQ(index, -1) << path << " was taken as an input";
    EXPECT_NE(encoder.LastErrMsg().find(path.string()), std::string::npos) << encoder.LastErrMsg();
    EXPECT_NE(encoder.LastErrMsg().find(input.Reason), std::string::npos) << encoder.LastErrMsg();
  } else {
    ASSERT_EQ(index, 0) << encoder.LastErrMsg();
    TOutputOptions options;
    options.VideoCodec = "mpeg4";
    options.AudioCodec = "mp2";
    ASSERT_TRUE(encoder.SetOutputFile(index, Out("converted.avi"), &options)) << encoder.LastErrMsg();
    // After Start, the test polls the flag set in OnTerminate for at most 90 seconds.
    encoder.Start(1);
    ASSERT_TRUE(WaitUntil([&] { return runEnded; }, 90)) << "the run did not end";
    if (input.Conversion == TConversion::kConverts) {
      EXPECT_TRUE(taskEnd.Finished) << taskEnd.ExceptionMsg;
      EXPECT_FALSE(testing::ProbeStreams(Out("converted.avi")).empty()) << "ffprobe cannot read the output";
    } else {
      // A named failure sets Exception, and its message holds the path and the reason. Reason is
      // asserted non-null before it is searched for.
      EXPECT_FALSE(taskEnd.Finished);
      EXPECT_TRUE(taskEnd.Exception);
      ASSERT_NE(input.Reason, nullptr);
      EXPECT_NE(taskEnd.ExceptionMsg.find(path.string()), std::string::npos) << taskEnd.ExceptionMsg;
      EXPECT_NE(taskEnd.ExceptionMsg.find(input.Reason), std::string::npos) << taskEnd.ExceptionMsg;
    }
  }
  // Whatever the outcome, the input file's bytes must be unchanged.
  if (regular) EXPECT_EQ(FileBytes(path), before) << "the conversion changed " << path;
}

INSTANTIATE_TEST_SUITE_P(Corpus, BrokenInputConversionTest, ::testing::ValuesIn(kBrokenInputs), BrokenInputTestName);

}  // namespace
}  // namespace encoder
