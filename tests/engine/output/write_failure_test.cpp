// A write into an output that fails fails the task with the output's path
// and the reason: a full disk, whether the writes fail while the packets go
// out or only when the trailer flushes what the output still buffers, and a
// header the muxer refuses.

#include <gmock/gmock.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "media/ffmpeg/error_text.h"
#include "tests/engine/run_test_support.h"

namespace engine::testing {
namespace {

using ::testing::HasSubstr;

// A file system of 256 KiB in memory (tmpfs) on a fresh temporary folder,
// unmounted when the object goes. Mounting needs root.
class TSmallDisk {
 public:
  static constexpr size_t kSize = 256 * 1024;

  TSmallDisk() {
    if (geteuid() != 0) {
      failure_ = "mounting a small file system needs root";
    } else if (folder_.Path().empty()) {
      failure_ = "no temporary folder";
    } else if (mount("tmpfs", folder_.Path().c_str(), "tmpfs", 0, "size=256k") != 0) {
      failure_ = std::string("mount -t tmpfs: ") + std::strerror(errno);
    }
  }
  ~TSmallDisk() {
    // Detached, so that it goes even while something still holds a file on it.
    if (failure_.empty()) umount2(folder_.Path().c_str(), MNT_DETACH);
  }
  TSmallDisk(const TSmallDisk&) = delete;
  TSmallDisk& operator=(const TSmallDisk&) = delete;

  // Why the disk could not be had; empty when it is mounted.
  const std::string& Failure() const { return failure_; }
  std::string File(const std::string& AName) const { return folder_.File(AName); }

  // Fills the disk but for AFree bytes; false when the filler cannot be written.
  bool LeaveFree(size_t AFree) const {
    std::ofstream filler(File("filler"), std::ios::binary);
    const std::vector<char> bytes(kSize - AFree, 'x');
    filler.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    filler.close();
    return static_cast<bool>(filler);
  }

 private:
  TTempFolder folder_;
  std::string failure_;
};

class WriteFailureTest : public RunTest {};

TEST_F(WriteFailureTest, AFullDiskFailsTheTaskNamingTheOutputAndTheReason) {
  struct TCase {
    const char* name;
    const char* input;  // copied into an AVI output
    size_t free;        // bytes left on the disk before the run
  };
  // The file protocol buffers 256 KiB before it writes: pal-720x576.mpg
  // (330 KB) overflows that buffer while its packets are written; clip.avi
  // (150 KB) stays in it until the trailer flushes it.
  const TCase cases[] = {
      {"while writing packets", "pal-720x576.mpg", 64 * 1024},
      {"while writing the trailer", "clip.avi", 16 * 1024},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TSmallDisk disk;
    if (!disk.Failure().empty()) GTEST_SKIP() << "no small disk to fill: " << disk.Failure();
    ASSERT_TRUE(disk.LeaveFree(c.free));
    RenewEngine();
    const std::string output = disk.File("out.avi");
    Prepare({In(Fixture(c.input)), Opt("vcodec", "copy"), Opt("acodec", "copy"), Out(output)});
    ASSERT_FALSE(HasFatalFailure());
    engine_->StartConvert(false);
    EXPECT_FALSE(engine_->Finished());
    EXPECT_TRUE(engine_->FatalException());
    EXPECT_THAT(engine_->FatalMessage(), HasSubstr(output + ": "));
    EXPECT_THAT(engine_->FatalMessage(), HasSubstr("No space left on device"));
    // The engine is done with the disk before it goes.
    RenewEngine();
  }
}

TEST_F(WriteFailureTest, AHeaderTheMuxerRefusesNamesTheOutput) {
  // A WAVE file holds one audio stream and nothing else.
  const std::string output = File("two-streams.wav");
  Prepare({In(Fixture("clip.avi")), Opt("vcodec", "mpeg4"), Out(output)});
  ASSERT_FALSE(HasFatalFailure());
  engine_->StartConvert(false);
  EXPECT_FALSE(engine_->Finished());
  EXPECT_EQ(engine_->FatalMessage(), media::ErrorText(output, AVERROR(EINVAL)));
}

}  // namespace
}  // namespace engine::testing
