// The window's conversion run without the window: every input becomes one
// task of the encoder component, all started at once, each with the codec
// thread count the driver gives it (the cores shared out among the files,
// at least one each), converting for the Android phone profile. Exits when
// the run has ended; driver_threads_bench.sh times it against ffmpeg.
//
//   driver_threads_bench [--threads N] OUTPUT_FOLDER INPUT...
//   --threads N: every task gets N threads instead of the driver's share

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_encoder.h"

namespace {

// data/profile/15-android-phone.pf as the driver's output record sets it.
const char* const kAndroidPhone =
    "vcodec=libx264<CRLF>vb=2000000<CRLF>r=30<CRLF>s=1280x720<CRLF>acodec=aac<CRLF>ab=160000<CRLF>ar=44100<CRLF>"
    "ac=2<CRLF>strict=experimental<CRLF>profile=main<CRLF>level=31<CRLF>preset=veryfast<CRLF>pix_fmt=yuv420p<CRLF>"
    "movflags=+faststart";

}  // namespace

int main(int argc, char** argv) {
  int arg = 1;
  int threads = 0;
  if (arg + 1 < argc && std::strcmp(argv[arg], "--threads") == 0) {
    threads = std::atoi(argv[arg + 1]);
    arg += 2;
  }
  if (argc - arg < 2) {
    std::fprintf(stderr, "usage: driver_threads_bench [--threads N] OUTPUT_FOLDER INPUT...\n");
    return 2;
  }
  const std::string folder = argv[arg++];
  const std::vector<std::string> inputs(argv + arg, argv + argc);
  const int files = static_cast<int>(inputs.size());
  if (threads <= 0) threads = std::max(1, static_cast<int>(std::thread::hardware_concurrency()) / files);
  const std::string threadText = "threads=" + std::to_string(threads);

  media::TFFLogger logger;
  logger.SetLogLevel(media::llQuiet);
  if (!bench::LoadLibraries()) return 1;
  encoder::TCustomEncoder encoder;
  for (int i = 0; i < files; ++i) {
    const int task = encoder.AddTask(inputs[static_cast<size_t>(i)], threadText);
    const std::string output = folder + "/out" + std::to_string(i) + ".mp4";
    if (task < 0 || !encoder.SetOutputFile(task, output, std::string(kAndroidPhone) + "<CRLF>" + threadText)) {
      std::fprintf(stderr, "%s\n", encoder.LastErrMsg().c_str());
      return 1;
    }
  }
  return bench::RunTasks(encoder, files) ? 0 : 1;
}
