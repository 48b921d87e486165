// Host stream objects as input and output of a conversion, under the
// "stream:" names the component builds.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "encoder/ff_encoder.h"
#include "media/io/host_stream_io.h"
#include "tests/encoder/encoder_test_support.h"

namespace encoder {
namespace {

using testing::EncoderTest;
using testing::Fixture;

// A growable block of memory with a position, as a host might hand over.
class TMemoryStream : public platform::TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<uint8_t> AData) : data_(std::move(AData)) {}
  int64_t Read(void* ABuffer, int64_t ACount) override {
    const int64_t count = std::min<int64_t>(ACount, static_cast<int64_t>(data_.size()) - position_);
    if (count <= 0) return 0;
    std::memcpy(ABuffer, data_.data() + position_, static_cast<size_t>(count));
    position_ += count;
    return count;
  }
  int64_t Write(const void* ABuffer, int64_t ACount) override {
    if (position_ + ACount > static_cast<int64_t>(data_.size())) data_.resize(static_cast<size_t>(position_ + ACount));
    std::memcpy(data_.data() + position_, ABuffer, static_cast<size_t>(ACount));
    position_ += ACount;
    return ACount;
  }
  int64_t Seek(int64_t AOffset, int AOrigin) override {
    const int64_t base = AOrigin == SEEK_SET ? 0 : AOrigin == SEEK_CUR ? position_ : static_cast<int64_t>(data_.size());
    if (base + AOffset < 0) return -1;
    position_ = base + AOffset;
    return position_;
  }
  const std::vector<uint8_t>& Data() const { return data_; }

 private:
  std::vector<uint8_t> data_;
  int64_t position_ = 0;
};

std::vector<uint8_t> ReadBytes(const std::string& APath) {
  std::ifstream in(APath, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(EncoderTest, StreamObjectToStreamObject) {
  TMemoryStream input(ReadBytes(Fixture("clip.mp4")));
  TMemoryStream output;
  TCustomEncoder encoder;
  const int index = encoder.AddTask(input, "in");
  ASSERT_EQ(index, 0) << encoder.LastErrMsg();
  TOutputOptions options;
  options.ForceFormat = "mp4";
  options.VideoCodec = "mpeg4";
  options.AudioCodec = "aac";
  ASSERT_TRUE(encoder.SetOutputStream(index, output, "out", &options)) << encoder.LastErrMsg();
  EXPECT_EQ(options.FileName.rfind("stream:", 0), 0u);
  encoder.Start(0);
  ASSERT_TRUE(encoder.Terminated());
  EXPECT_TRUE(encoder.Task(0).Finished()) << encoder.Task(0).FatalMessage();
  encoder.ClearTasks();  // the task lets go of both streams

  ASSERT_GT(output.Data().size(), 1000u);
  const std::string written = Out("from-stream.mp4");
  std::ofstream(written, std::ios::binary)
      .write(reinterpret_cast<const char*>(output.Data().data()), static_cast<std::streamsize>(output.Data().size()));
  EXPECT_EQ(testing::ProbeStreams(written), "video:mpeg4 audio:aac");
}

// A name is only taken as a stream object while one is registered at that
// address: anything else fails as a name, never as a pointer.
TEST_F(EncoderTest, StreamNamesOfNoLiveObjectFail) {
  TCustomEncoder encoder;
  TMemoryStream stream(ReadBytes(Fixture("clip.mp4")));
  const std::string name = media::HostStreamName(stream, "x");
  for (const std::string& bad : {name, std::string("stream:12345:x"), std::string("stream:junk")}) {
    EXPECT_EQ(encoder.AddTask(bad), -1) << bad;
    EXPECT_NE(encoder.LastErrMsg().find(bad), std::string::npos) << encoder.LastErrMsg();
  }
}

}  // namespace
}  // namespace encoder
