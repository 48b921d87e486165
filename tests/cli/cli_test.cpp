// The command-line host vaskconverter-cli: its exit codes, what it prints,
// and broken inputs ending in a clear failure of the task.

#include <string>
#include <vector>

#include "tests/cli/cli_test_support.h"

namespace engine::testing {
namespace {

TEST_F(CliTest, ConvertsAndPrintsProgress) {
  const TCommandResult run =
      Run("--raw -i " + In("clip.mp4") + " --opt vcodec=copy --opt acodec=copy -o " + Out("copy.mkv"));
  EXPECT_EQ(run.status, 0) << errors_;
  EXPECT_NE(errors_.find("progress: final time=00:00:0"), std::string::npos) << errors_;
  const TProbe probe = Probe(folder_.File("copy.mkv"));
  EXPECT_EQ(probe.StreamList(), (std::vector<std::string>{"video:h264", "audio:aac"}));
  EXPECT_NEAR(probe.duration, 2.0, 0.1);
}

TEST_F(CliTest, OptionsApplyToTheNextInputOrOutput) {
  // ss before the first input seeks only that one (1.04 s left of 2.04 s);
  // t before the output cuts the joined output at 2.5 s.
  const TCommandResult run = Run("--raw --opt ss=1 -i " + In("clip.avi") + " -i " + In("clip.avi") +
                                 " --opt vcodec=copy --opt acodec=copy --opt t=2.5 --join -o " + Out("joined.avi"));
  EXPECT_EQ(run.status, 0) << errors_;
  EXPECT_NEAR(Probe(folder_.File("joined.avi")).duration, 2.5, 0.1);

  ASSERT_EQ(Run("--raw --opt ss=1 -i " + In("clip.avi") + " -i " + In("clip.avi") +
                " --opt vcodec=copy --opt acodec=copy --join -o " + Out("whole.avi"))
                .status,
            0)
      << errors_;
  EXPECT_NEAR(Probe(folder_.File("whole.avi")).duration, 1.04 + 2.04, 0.15);
}

TEST_F(CliTest, AUsageErrorExitsWithTwo) {
  const std::string out = Out("never.mkv");
  const std::string in = In("clip.mp4");
  const std::vector<std::string> commandLines = {
      "",
      "-i " + in + " -o " + out,
      "--raw",
      "--raw -i " + in,
      "--raw -o " + out,
      "--raw -i " + in + " -o",
      "--raw --opt vcodec -i " + in + " -o " + out,
      "--raw -i " + in + " -o " + out + " --opt t=1",
      "--raw -i " + in + " --join -i " + in + " -o " + out,
      "--raw --frobnicate -i " + in + " -o " + out,
      "--raw --log loud -i " + in + " -o " + out,
      "--raw -y -n -i " + in + " -o " + out,
  };
  for (const std::string& args : commandLines) {
    SCOPED_TRACE(args);
    EXPECT_EQ(Run(args).status, 2);
    EXPECT_NE(errors_.find("usage: vaskconverter-cli"), std::string::npos) << errors_;
  }
  EXPECT_FALSE(std::filesystem::exists(folder_.File("never.mkv")));
}

TEST_F(CliTest, ABrokenInputEndsInAClearFailure) {
  const std::vector<std::string> inputs = {In("empty.mp4"), In("truncated.mp4"), In("random.avi"), In("text.mkv"),
                                           Quoted(folder_.File("missing.avi"))};
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input);
    EXPECT_EQ(Run("--raw -i " + input + " -o " + Out("broken.mkv")).status, 1);
    EXPECT_EQ(errors_.rfind("error: ", 0) == 0 || errors_.find("\nerror: ") != std::string::npos, true) << errors_;
  }
}

TEST_F(CliTest, AFailedConversionExitsWithOneAndItsMessage) {
  // The video of this copy cannot be decoded without errors; with
  // exit_on_error the first one ends the task.
  WriteCorruptClip(folder_.File("corrupt.avi"));
  const TCommandResult run = Run("--raw --opt err_detect=explode -i " + Quoted(folder_.File("corrupt.avi")) +
                                 " --opt xerror=1 -o " + Out("failed.avi"));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(errors_.find("error: Error while decoding stream #0.0 (Video)"), std::string::npos) << errors_;
}

// The options before an output reach the engine for that output; a name the
// engine does not know fails the task with the engine's own text.
TEST_F(CliTest, OutputOptionsReachTheEngineAndAnUnknownOneFails) {
  const TCommandResult run =
      Run("--raw -i " + In("clip.mp4") + " --opt vcodec=mpeg4 --opt s=320x240 -o " + Out("small.avi"));
  EXPECT_EQ(run.status, 0) << errors_;
  const TCommandResult probe = RunCommand("ffprobe -v error -select_streams v:0 -show_entries "
                                          "stream=codec_name,width,height -of csv=p=0 " + Out("small.avi"));
  EXPECT_EQ(probe.output, "mpeg4,320,240\n");

  EXPECT_EQ(Run("--raw -i " + In("clip.mp4") + " --opt nosuchoption=1 -o " + Out("never.avi")).status, 1);
  EXPECT_NE(errors_.find("Unrecognized option \"nosuchoption\""), std::string::npos) << errors_;
  EXPECT_FALSE(std::filesystem::exists(folder_.File("never.avi")));
}

}  // namespace
}  // namespace engine::testing
