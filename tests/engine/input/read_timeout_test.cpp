// The read-timeout watch around opening an input: a network input that never
// answers is given up after the read timeout, or at once when the blocking
// call is cancelled from another thread.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/format.h"
#include "tests/engine/engine_test_support.h"
#include "tests/engine/generated_media.h"

namespace engine {
namespace {

using Clock = std::chrono::steady_clock;

// A listening TCP socket on the loopback address. It accepts connections
// and never writes a byte, or, when told to, writes the first bytes of a
// stream to the first connection and then nothing more.
class TSilentServer {
 public:
  TSilentServer() {
    // Non-blocking, so that taking the arrived connections never waits.
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    listening_ = fd_ >= 0 && ::bind(fd_, generic, length) == 0 && ::listen(fd_, 4) == 0 &&
                 ::getsockname(fd_, generic, &length) == 0;
    port_ = ntohs(address.sin_port);
  }
  ~TSilentServer() {
    if (writer_.joinable()) writer_.join();
    for (int client : clients_) ::close(client);
    if (fd_ >= 0) ::close(fd_);
  }
  TSilentServer(const TSilentServer&) = delete;
  TSilentServer& operator=(const TSilentServer&) = delete;

  bool Listening() const { return listening_; }
  std::string Url() const { return "tcp://127.0.0.1:" + std::to_string(port_); }

  // Takes the connections that arrived (without waiting); their number.
  int AcceptPending() {
    int accepted = 0;
    while (true) {
      const int client = ::accept(fd_, nullptr, nullptr);
      if (client < 0) return accepted;
      clients_.push_back(client);
      ++accepted;
    }
  }

  // On another thread: waits (up to 5 s) for a connection and writes AData to it.
  void WriteToFirstConnection(std::string AData) {
    writer_ = std::thread([this, data = std::move(AData)] {
      pollfd waiting{fd_, POLLIN, 0};
      if (::poll(&waiting, 1, 5000) != 1 || AcceptPending() == 0) return;
      EXPECT_EQ(::write(clients_.front(), data.data(), data.size()), static_cast<ssize_t>(data.size()));
    });
  }

 private:
  int fd_ = -1;
  bool listening_ = false;
  uint16_t port_ = 0;
  std::vector<int> clients_;  // the accepting thread's, until it is joined
  std::thread writer_;
};

class ReadTimeoutTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(server_.Listening());
  }

  // Opens the server's URL; the seconds it took.
  double TimedOpen(bool& AOpened) {
    const auto start = Clock::now();
    AOpened = engine_->OpenInputFile(server_.Url());
    return std::chrono::duration<double>(Clock::now() - start).count();
  }

  TSilentServer server_;
};

TEST_F(ReadTimeoutTest, AnInputThatNeverAnswersIsGivenUpAfterTheReadTimeout) {
  engine_->SetReadTimeout(400);
  bool opened = true;
  const double seconds = TimedOpen(opened);
  EXPECT_FALSE(opened);
  EXPECT_EQ(server_.AcceptPending(), 1) << "the open connected and then waited for data";
  EXPECT_GE(seconds, 0.4);
  EXPECT_LT(seconds, 0.4 + 1.5);
  EXPECT_TRUE(engine_->LastErrMsg().starts_with(server_.Url() + ": ")) << engine_->LastErrMsg();
  EXPECT_TRUE(Logged("connecting/reading/writing timeout"));
  EXPECT_TRUE(engine_->Finput_files.empty());
}

TEST_F(ReadTimeoutTest, CancellingTheBlockingCallEndsTheWaitAtOnce) {
  engine_->SetReadTimeout(20000);
  std::thread canceller([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    engine_->CancelBlockingCall();
  });
  bool opened = true;
  const double seconds = TimedOpen(opened);
  canceller.join();
  EXPECT_FALSE(opened);
  EXPECT_GE(seconds, 0.3);
  EXPECT_LT(seconds, 0.3 + 1.5);
  const auto texts = LoggedTexts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "connecting/reading/writing canceled"), texts.end());
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "connecting/reading/writing timeout"), texts.end());
  EXPECT_EQ(engine_->FLastRead, INT64_MAX) << "no watch is left behind";
}

// The first ABytes of a transport stream of moving pictures.
std::string StreamStart(size_t ABytes) {
  const std::string path = testing::GeneratedMedia(
      "pictures.ts", "-f lavfi -i testsrc=size=64x48:rate=5:duration=2 -c:v mpeg2video -f mpegts");
  std::ifstream file(path, std::ios::binary);
  std::string data{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  EXPECT_GT(data.size(), ABytes);
  data.resize(ABytes);
  return data;
}

TEST_F(ReadTimeoutTest, AStreamAnalysisThatStallsIsGivenUpAfterTheReadTimeout) {
  // The header of the stream arrives, the pictures never do: the open
  // succeeds and the analysis waits for data.
  server_.WriteToFirstConnection(StreamStart(188 * 4));
  engine_->SetReadTimeout(300);
  engine_->SetExtOption("f", "mpegts");
  int hookCalls = 0;
  engine_->SetOnBeforeFindStreamInfo([&](TCustomFFmpeg&, AVFormatContext*) { ++hookCalls; });
  bool opened = false;
  const double seconds = TimedOpen(opened);
  EXPECT_EQ(hookCalls, 1) << "the analysis started";
  EXPECT_GE(seconds, 0.3);
  EXPECT_LT(seconds, 0.3 + 1.5);
  EXPECT_TRUE(Logged("connecting/reading/writing timeout"));
  // The library keeps what the analysis found so far, so the file opens.
  EXPECT_TRUE(opened) << engine_->LastErrMsg();
  EXPECT_EQ(engine_->FLastRead, INT64_MAX);
}

TEST_F(ReadTimeoutTest, AStartTimeThatCannotBeReachedIsLoggedWhenVerboseAndTheOpenGoesOn) {
  const std::string stream = StreamStart(188 * 40);
  for (const int verbose : {1, 0}) {
    TSilentServer server;
    ASSERT_TRUE(server.Listening());
    // A network stream cannot go back, and the rest of it never comes.
    server.WriteToFirstConnection(stream);
    engine_ = std::make_unique<testing::TTestEngine>(1);
    engine_->SetReadTimeout(300);
    engine_->SetExtOption("v", std::to_string(verbose));
    engine_->SetExtOption("ss", "1");
    engine_->SetExtOption("f", "mpegts");
    (void)LoggedTexts();
    ASSERT_TRUE(engine_->OpenInputFile(server.Url())) << engine_->LastErrMsg();
    const int64_t start = engine_->Finput_files.at(0)->ctx->start_time;
    ASSERT_NE(start, AV_NOPTS_VALUE);
    const std::string failure = platform::Format("%s: could not seek to position %0.3f", server.Url(),
                                                 static_cast<double>(1000000 + start) / 1e6);
    EXPECT_EQ(Logged(failure), verbose > 0) << verbose;
    EXPECT_EQ(engine_->Options().Fstart_time, 0);
  }
}

}  // namespace
}  // namespace engine
