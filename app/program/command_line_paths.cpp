/*
 * Collects the argv entries after the program name as absolute, lexically normalised paths,
 * skipping empty arguments.
 */
#include "app/program/command_line_paths.h"

#include <filesystem>
#include <system_error>

namespace app {

std::vector<std::string> CommandLinePaths(int argc, const char* const* argv) {
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '\0') continue;  // no name at all
    const std::filesystem::path path(argv[i]);
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // When making the path absolute fails, the argument is kept exactly as given rather than
    // dropped.
    paths.push_back(error ? path.string() : absolute.lexically_normal().string());
  }
  return paths;
}

}  // namespace app
