// Four conversions through the encoder component, all at once (Start(4))
// against one after another (Start(1)), alternating, several runs each:
// prints the median wall times and their ratio. The inputs are four copies
// of a generated clip made by the caller (encoder_threads_bench.sh).
//
//   encoder_threads_bench INPUT OUTPUT_FOLDER [RUNS]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_encoder.h"

namespace {

// One run of four tasks with AThreads at once; its wall time in seconds, or
// a negative number when a task failed.
double RunOnce(const std::string& AInput, const std::string& AFolder, int AThreads) {
  encoder::TCustomEncoder encoder;
  for (int i = 0; i < 4; ++i) {
    const int index = encoder.AddTask(AInput);
    const std::string out = AFolder + "/out" + std::to_string(i) + ".mp4";
    std::remove(out.c_str());
    // One encoder thread per task, as a device profile converts on a
    // machine that runs every file at once.
    if (index < 0 || !encoder.SetOutputFile(index, out, "vcodec=libx264<CRLF>preset=veryfast<CRLF>threads=1"
                                                        "<CRLF>acodec=aac<CRLF>s=640x360")) {
      std::fprintf(stderr, "%s\n", encoder.LastErrMsg().c_str());
      return -1;
    }
  }
  const auto start = std::chrono::steady_clock::now();
  const bool converted = bench::RunTasks(encoder, AThreads);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return converted ? seconds : -1;
}

double Median(std::vector<double> AValues) {
  std::sort(AValues.begin(), AValues.end());
  return AValues[AValues.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: encoder_threads_bench INPUT OUTPUT_FOLDER [RUNS]\n");
    return 2;
  }
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  media::TFFLogger logger;
  logger.SetLogLevel(media::llQuiet);
  if (!bench::LoadLibraries()) return 1;
  std::vector<double> serial, parallel;
  for (int run = 0; run < runs; ++run) {
    const double one = RunOnce(argv[1], argv[2], 1);
    const double four = RunOnce(argv[1], argv[2], 4);
    if (one < 0 || four < 0) return 1;
    serial.push_back(one);
    parallel.push_back(four);
    std::printf("run %d: Start(1) %.2f s, Start(4) %.2f s\n", run + 1, one, four);
  }
  const auto [sMin, sMax] = std::minmax_element(serial.begin(), serial.end());
  const auto [pMin, pMax] = std::minmax_element(parallel.begin(), parallel.end());
  std::printf("Start(1): median %.2f s (min %.2f, max %.2f)\n", Median(serial), *sMin, *sMax);
  std::printf("Start(4): median %.2f s (min %.2f, max %.2f)\n", Median(parallel), *pMin, *pMax);
  std::printf("ratio Start(4)/Start(1): %.3f (goal: at most 0.65 on two cores)\n", Median(parallel) / Median(serial));
  return 0;
}
