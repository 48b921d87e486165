#include "media/io/file_utils.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace media {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The length of an open file, found by seeking to its end; -1 on failure and
// for what is not a regular file (a folder opens, but has no length to read).
long FileLength(std::FILE* file) {
  struct stat info {};
  if (::fstat(::fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  if (std::fseek(file, 0, SEEK_END) != 0) return -1;
  const long length = std::ftell(file);
  if (std::fseek(file, 0, SEEK_SET) != 0) return -1;
  return length;
}

}  // namespace

int ReadWholeFile(const std::string& AFileName, AvMemPtr<char>& ABuffer, size_t& ASize) {
  ABuffer.reset();
  ASize = 0;
  const FilePtr file(std::fopen(AFileName.c_str(), "rb"));
  if (!file) return -1;
  const long length = FileLength(file.get());
  if (length < 0) return -1;
  const size_t size = static_cast<size_t>(length);
  AvMemPtr<char> buffer(static_cast<char*>(ff::avutil.av_malloc(size + 1)));
  if (!buffer) return -ENOMEM;
  if (std::fread(buffer.get(), 1, size, file.get()) != size) return -1;
  buffer.get()[size] = '\0';
  ABuffer = std::move(buffer);
  ASize = size + 1;
  return 0;
}

int64_t GetFileSize(const std::string& AFileName) {
  struct stat info {};
  if (::stat(AFileName.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  return static_cast<int64_t>(info.st_size);
}

}  // namespace media
