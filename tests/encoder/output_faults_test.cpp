// Faults of the file system around a conversion: an output folder that runs
// full or may not be written, an input deleted while it is read, and a file
// name of unusual characters and length. Each task fails with the system's
// reason or converts; the others go on.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "encoder/ff_encoder.h"
#include "encoder/profile_output_records.h"
#include "tests/encoder/encoder_test_support.h"
#include "tests/media/broken_corpus.h"
#include "tests/platform/watchdog.h"

namespace encoder {
namespace {

using media::testing::FileBytes;
using media::testing::TFileAccessAsNobody;
using platform::testing::TWatchdog;
using testing::EncoderTest;
using testing::Fixture;
using testing::WaitUntil;

namespace fs = std::filesystem;

// A tmpfs mounted over a folder for the life of the object (root only).
class TScratchMount {
 public:
  TScratchMount(const fs::path& AFolder, const char* AOptions, unsigned long AFlags) : folder_(AFolder) {
    fs::create_directories(folder_);
    if (::mount("tmpfs", folder_.c_str(), "tmpfs", AFlags, AOptions) == 0) {
      mounted_ = true;
    } else {
      error_ = std::strerror(errno);
    }
  }
  ~TScratchMount() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  TScratchMount(const TScratchMount&) = delete;
  TScratchMount& operator=(const TScratchMount&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Error() const { return error_; }

 private:
  fs::path folder_;
  bool mounted_ = false;
  std::string error_;
};

// The run's termination records by task, and whether the final one came.
struct TRunEnd {
  std::vector<TTerminateInfo> tasks = std::vector<TTerminateInfo>(8);
  bool ended = false;

  void Attach(TCustomEncoder& AEncoder) {
    AEncoder.OnTerminate = [this](TCustomEncoder*, const TTerminateInfo& AInfo) {
      if (AInfo.TaskIndex >= 0) tasks.at(static_cast<size_t>(AInfo.TaskIndex)) = AInfo;
      ended = ended || AInfo.TaskIndex == -1;
    };
  }
};

class OutputFaultsTest : public EncoderTest {
 protected:
  // A task converting AInput to MPEG-4 video and MP2 sound in AOutput.
  int AddTask(TCustomEncoder& AEncoder, const std::string& AInput, const std::string& AOutput) {
    const int index = AEncoder.AddTask(AInput);
    EXPECT_GE(index, 0) << AEncoder.LastErrMsg();
    TOutputOptions options;
    options.VideoCodec = "mpeg4";
    options.AudioCodec = "mp2";
    EXPECT_TRUE(AEncoder.SetOutputFile(index, AOutput, &options)) << AEncoder.LastErrMsg();
    return index;
  }

  bool Logged(const std::string& AText) {
    for (const auto& line : logger_->Take()) {
      if (line.text.find(AText) != std::string::npos) return true;
    }
    return false;
  }
};

// The output folder fills up while the first task writes: that task fails
// with the system's reason, in its failure text and in the log, and the
// task writing elsewhere at the same time still finishes.
TEST_F(OutputFaultsTest, AFullFileSystemFailsOnlyTheTaskWritingThere) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root; the full file system is not tried";
  TWatchdog watchdog(120);
  const fs::path full = dir_ / "full";
  TScratchMount mount(full, "size=16k", 0);
  if (!mount.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (" << mount.Error() << ")";

  TCustomEncoder encoder;
  TRunEnd run;
  run.Attach(encoder);
  AddTask(encoder, Fixture("clip.mp4"), (full / "full.avi").string());
  AddTask(encoder, Fixture("clip.avi"), Out("elsewhere.avi"));
  encoder.Start(2);
  ASSERT_TRUE(WaitUntil([&] { return run.ended; }, 90));

  EXPECT_FALSE(run.tasks[0].Finished);
  EXPECT_TRUE(run.tasks[0].Exception);
  EXPECT_NE(run.tasks[0].ExceptionMsg.find("No space left on device"), std::string::npos) << run.tasks[0].ExceptionMsg;
  EXPECT_TRUE(Logged("No space left on device"));
  EXPECT_TRUE(run.tasks[1].Finished) << run.tasks[1].ExceptionMsg;
  EXPECT_EQ(testing::ProbeStreams(Out("elsewhere.avi")), "video:mpeg4 audio:mp2");
}

// An output folder that may not be written: by its permission bits (checked
// as "nobody" when the tests run as root) and by a read-only mount (root
// only). The task is refused naming the output and the reason; nothing is
// left behind.
TEST_F(OutputFaultsTest, AnUnwritableOutputFolderIsRefusedWithTheReason) {
  TWatchdog watchdog(60);
  const fs::path locked = dir_ / "locked";
  fs::create_directories(locked);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(dir_, fs::perms::all);
  {
    TFileAccessAsNobody unprivileged;
    ASSERT_TRUE(TFileAccessAsNobody::Unprivileged());
    TCustomEncoder encoder;
    const int index = encoder.AddTask(Fixture("clip.mp4"));
    ASSERT_EQ(index, 0) << encoder.LastErrMsg();
    const std::string output = (locked / "out.avi").string();
    EXPECT_FALSE(encoder.SetOutputFile(index, output, "vcodec=mpeg4"));
    EXPECT_NE(encoder.LastErrMsg().find(output + ": Permission denied"), std::string::npos) << encoder.LastErrMsg();
  }
  EXPECT_TRUE(fs::is_empty(locked));

  if (::geteuid() != 0) GTEST_SKIP() << "a read-only mount needs root; only the permission bits were tried";
  const fs::path readOnly = dir_ / "read-only";
  TScratchMount mount(readOnly, "size=64k", MS_RDONLY);
  if (!mount.Mounted()) GTEST_SKIP() << "cannot mount a read-only tmpfs here (" << mount.Error() << ")";
  TCustomEncoder encoder;
  const int index = encoder.AddTask(Fixture("clip.mp4"));
  ASSERT_EQ(index, 0) << encoder.LastErrMsg();
  const std::string output = (readOnly / "out.avi").string();
  EXPECT_FALSE(encoder.SetOutputFile(index, output, "vcodec=mpeg4"));
  EXPECT_NE(encoder.LastErrMsg().find(output + ": Read-only file system"), std::string::npos) << encoder.LastErrMsg();
}

// An input removed while it is converted stays readable through the open
// file: the task finishes with a whole output.
TEST_F(OutputFaultsTest, AnInputDeletedWhileConvertingStillConverts) {
  TWatchdog watchdog(60);
  const fs::path input = dir_ / "going.mp4";
  fs::copy_file(Fixture("clip.mp4"), input);
  TCustomEncoder encoder;
  TRunEnd run;
  run.Attach(encoder);
  encoder.SetProgressInterval(100);
  bool deletedWhileRunning = false;
  encoder.OnProgress = [&](TCustomEncoder* ASender, PProgressInfo) {
    if (fs::exists(input)) {
      deletedWhileRunning = !ASender->Task(0).Terminated();
      fs::remove(input);
    }
  };
  AddTask(encoder, input.string(), Out("from-deleted.avi"));
  encoder.Start(1);
  ASSERT_TRUE(WaitUntil([&] { return run.ended; }, 60));
  EXPECT_TRUE(deletedWhileRunning);
  EXPECT_TRUE(run.tasks[0].Finished) << run.tasks[0].ExceptionMsg;
  EXPECT_EQ(testing::ProbeStreams(Out("from-deleted.avi")), "video:mpeg4 audio:mp2");
}

// A name of 250 bytes with spaces, both quotes and characters outside ASCII
// goes through the probe, the task's records and the conversion, and the
// output gets the same name with the profile's extension.
TEST_F(OutputFaultsTest, AnOddLongFileNameConvertsUnderItsOwnName) {
  TWatchdog watchdog(60);
  std::string name = "it's a \"quoted\" clip \xC3\xBC\xC3\xB1\xC3\xAF\xC3\xA7\xC3\xB8\xC3\xB0\xC3\xA9 \xE2\x80\x94 ";
  name += std::string(250 - name.size() - 4, 'x') + ".mp4";
  ASSERT_EQ(name.size(), 250u);
  const fs::path input = dir_ / name;
  fs::copy_file(Fixture("clip.mp4"), input);
  const std::string before = FileBytes(input);
  const fs::path outFolder = dir_ / "out";
  fs::create_directories(outFolder);

  TCustomEncoder encoder;
  TRunEnd run;
  run.Attach(encoder);
  TOutputOptions profile;
  profile.VideoCodec = "mpeg4";
  profile.AudioCodec = "mp2";
  profile.FileExt = "avi";
  TFileTaskRecords records = FileTaskRecords(encoder.Decoder(), input.string(), profile, outFolder.string(), 1);
  EXPECT_EQ(records.Input.FileName, input.string());
  const int index = encoder.AddTask(input.string(), &records.Input);
  ASSERT_EQ(index, 0) << encoder.LastErrMsg();
  ASSERT_TRUE(encoder.SetOutputFile(index, records.Output.FileName, &records.Output)) << encoder.LastErrMsg();
  encoder.Start(1);
  ASSERT_TRUE(WaitUntil([&] { return run.ended; }, 60));

  EXPECT_TRUE(run.tasks[0].Finished) << run.tasks[0].ExceptionMsg;
  const fs::path expected = outFolder / (name.substr(0, name.size() - 4) + ".avi");
  EXPECT_EQ(records.Output.FileName, expected.string());
  EXPECT_EQ(testing::ProbeStreams(expected.string()), "video:mpeg4 audio:mp2");
  EXPECT_EQ(FileBytes(input), before);
}

}  // namespace
}  // namespace encoder
