// Probing is fast: adds COUNT copies of a small fixture to a probe loop, the
// way the file list probes each added file (open, read the duration, close),
// and prints the average time per file, the median of RUNS passes with the
// fastest and the slowest, and the processor time per file.
//
//   probe_bench [FILE [COUNT [RUNS]]]   (default: tests/fixtures/clip.mp4 500 5)
//
// Goal: under 2 ms per file.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "media/decode/ff_decoder.h"
#include "media/loader/ff_loader.h"

namespace {

namespace fs = std::filesystem;

// COUNT copies of ASource in a fresh scratch folder.
std::vector<std::string> MakeCopies(const fs::path& ASource, int ACount, const fs::path& AFolder) {
  std::vector<std::string> files;
  for (int i = 0; i < ACount; ++i) {
    const fs::path copy = AFolder / ("copy-" + std::to_string(i) + ASource.extension().string());
    fs::copy_file(ASource, copy, fs::copy_options::overwrite_existing);
    files.push_back(copy.string());
  }
  return files;
}

// Milliseconds per file of one pass; -1 when a file does not load.
double ProbePass(TFFDecoder& AProbe, const std::vector<std::string>& AFiles) {
  const auto start = std::chrono::steady_clock::now();
  int64_t total = 0;
  for (const std::string& file : AFiles) {
    if (!AProbe.LoadFile(file)) {
      std::fprintf(stderr, "%s\n", AProbe.LastErrMsg().c_str());
      return -1;
    }
    total += AProbe.FileStreamInfo().Duration;
    AProbe.CloseFile();
  }
  const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
  if (total <= 0) return -1;
  return elapsed.count() / static_cast<double>(AFiles.size());
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path source = argc > 1 ? argv[1] : VASK_FIXTURES_DIR "/clip.mp4";
  const int count = argc > 2 ? std::atoi(argv[2]) : 500;
  const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
  if (count <= 0 || runs <= 0) return 2;

  TFFDecoder probe;
  if (!probe.LoadAVLib("")) {
    std::fprintf(stderr, "%s\n", probe.LastErrMsg().c_str());
    return 2;
  }
  const fs::path folder = fs::temp_directory_path() / ("vask-probe-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::vector<std::string> files = MakeCopies(source, count, folder);
  std::vector<double> passes;
  const std::clock_t cpuStart = std::clock();
  for (int run = 0; run < runs; ++run) passes.push_back(ProbePass(probe, files));
  // The processor time of every pass: on a loaded machine, what the wall time is made of.
  const double cpuPerFile = 1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC / (runs * count);
  fs::remove_all(folder);
  std::sort(passes.begin(), passes.end());
  if (passes.front() < 0) return 1;
  const double median = passes[passes.size() / 2];
  std::printf("%s: %d files, %.3f ms per file (median of %d passes, min %.3f, max %.3f; goal: under 2 ms), "
              "CPU %.3f ms per file\n",
              source.filename().c_str(), count, median, runs, passes.front(), passes.back(), cpuPerFile);
  return 0;
}
