#include "platform/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/exceptions.h"
#include "platform/str_convert.h"

namespace platform {

namespace {

// The rename step; replaced only by tests, read by whichever thread writes.
std::atomic<IniRenameFunction> g_renameFunction{nullptr};

// ---- file access ----------------------------------------------------------

// Owns one file descriptor.
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { Close(); }

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  void Reset(int fd) {
    Close();
    fd_ = fd;
  }
  // Closes now and reports whether the close succeeded.
  bool Close() {
    if (fd_ < 0) return true;
    const int result = ::close(std::exchange(fd_, -1));
    return result == 0;
  }

 private:
  int fd_;
};

[[noreturn]] void RaiseWriteError(const std::string& fileName, int error) {
  throw Exception("Unable to write to " + fileName + ": " + std::strerror(error));
}

// The file's whole content; nullopt when the file does not exist, and, for
// other failures, nullopt with errno set to the reason.
std::optional<std::string> ReadWholeFile(const std::string& fileName, int& error) {
  error = 0;
  UniqueFd fd(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.Valid()) {
    error = (errno == ENOENT || errno == ENOTDIR) ? 0 : errno;
    return std::nullopt;
  }
  std::string content;
  char buffer[16384];
  for (;;) {
    const ssize_t count = ::read(fd.Get(), buffer, sizeof(buffer));
    if (count == 0) return content;
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      error = errno;
      return std::nullopt;
    }
    content.append(buffer, static_cast<size_t>(count));
  }
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t count = ::write(fd, data.data(), data.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    data.remove_prefix(static_cast<size_t>(count));
  }
  return true;
}

std::string FolderOf(const std::string& fileName) {
  const size_t slash = fileName.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : fileName.substr(0, slash);
}

// Flushes the folder entry of a renamed file; a failure here loses nothing
// that the rename has not already made visible, so it is not reported.
void SyncFolder(const std::string& fileName) {
  UniqueFd folder(::open(FolderOf(fileName).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.Valid()) ::fsync(folder.Get());
}

// A new file next to the target that is removed again unless it was renamed
// over the target.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& target) {
    // Makes names unique among the writers of this process; atomic, so any
    // thread may write.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100 && !fd_.Valid(); ++attempt) {
      path_ = target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
      fd_.Reset(::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
      if (!fd_.Valid() && errno != EEXIST) break;
    }
    if (!fd_.Valid()) {
      const int error = errno;
      path_.clear();
      RaiseWriteError(target, error);
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    fd_.Close();
    if (!path_.empty()) ::unlink(path_.c_str());
  }

  int Fd() const { return fd_.Get(); }
  const std::string& Path() const { return path_; }
  bool Close() { return fd_.Close(); }
  // The file now lives on under the target's name: nothing to remove.
  void Release() { path_.clear(); }

 private:
  UniqueFd fd_;
  std::string path_;
};

// Gives the new file the permissions of the one it replaces.
void CopyMode(int fd, const std::string& original) {
  struct stat info {};
  if (::stat(original.c_str(), &info) == 0) ::fchmod(fd, info.st_mode & 07777);
}

// The file a name stands for: through symbolic links (also one to a file
// not yet made), so that a link keeps pointing at the file that gets the
// new content.
std::string WrittenFile(const std::string& fileName) {
  std::string path = fileName;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::string target(static_cast<size_t>(info.st_size > 0 ? info.st_size : 4096) + 1, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0) return path;
    target.resize(static_cast<size_t>(length));
    path = target.starts_with('/') ? target : FolderOf(path) + "/" + target;
  }
  return path;
}

// A file its owner made read-only is not replaced.
bool IsReadOnly(const std::string& fileName) {
  struct stat info {};
  if (::stat(fileName.c_str(), &info) != 0) return false;
  return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(fileName.c_str(), W_OK) != 0;
}

void ReplaceFile(const std::string& fileName, std::string_view content) {
  const std::string file = WrittenFile(fileName);
  if (IsReadOnly(file)) RaiseWriteError(fileName, EACCES);
  TemporaryFile temp(file);
  CopyMode(temp.Fd(), file);
  if (!WriteAll(temp.Fd(), content) || ::fsync(temp.Fd()) != 0 || !temp.Close()) {
    RaiseWriteError(fileName, errno);
  }
  IniRenameFunction move = g_renameFunction.load();
  if ((move ? move : &std::rename)(temp.Path().c_str(), file.c_str()) != 0) {
    RaiseWriteError(fileName, errno);
  }
  temp.Release();
  SyncFolder(file);
}

// ---- lines ----------------------------------------------------------------

using Lines = std::vector<std::string>;

Lines SplitLines(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  Lines lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string JoinLines(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text.append(line).append(1, '\n');
  return text;
}

// The lines of the file; no lines when it cannot be read.
Lines ReadLines(const std::string& fileName) {
  int error = 0;
  return SplitLines(ReadWholeFile(fileName, error).value_or(std::string()));
}

// The lines of the file about to be changed; no lines when it does not exist.
// Any other read failure raises, so that a write never replaces a file whose
// content it could not see.
Lines ReadLinesForUpdate(const std::string& fileName) {
  int error = 0;
  auto content = ReadWholeFile(fileName, error);
  if (!content && error != 0) RaiseWriteError(fileName, error);
  return SplitLines(content.value_or(std::string()));
}

std::string_view TrimBlanks(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// The section name of a "[name]" line.
std::optional<std::string_view> SectionHeader(std::string_view line) {
  line = TrimBlanks(line);
  if (!line.starts_with('[')) return std::nullopt;
  line.remove_prefix(1);
  return TrimBlanks(line.substr(0, line.find(']')));
}

struct Entry {
  std::string_view key;
  std::string_view value;
};

// The key and value of a "key=value" line; comments and other lines give none.
std::optional<Entry> KeyLine(std::string_view line) {
  line = TrimBlanks(line);
  const size_t equals = line.find('=');
  if (line.starts_with(';') || line.starts_with('[') || equals == std::string_view::npos) {
    return std::nullopt;
  }
  return Entry{TrimBlanks(line.substr(0, equals)), TrimBlanks(line.substr(equals + 1))};
}

// The lines of one section: its header and the lines up to the next header.
struct Section {
  size_t header;
  size_t end;
};

size_t SectionEnd(const Lines& lines, size_t header) {
  size_t end = header + 1;
  while (end < lines.size() && !SectionHeader(lines[end])) ++end;
  return end;
}

std::optional<Section> FindSection(const Lines& lines, std::string_view name) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto header = SectionHeader(lines[i]);
    if (header && SameText(*header, name)) return Section{i, SectionEnd(lines, i)};
  }
  return std::nullopt;
}

std::optional<size_t> FindKey(const Lines& lines, const Section& section, std::string_view key) {
  for (size_t i = section.header + 1; i < section.end; ++i) {
    const auto entry = KeyLine(lines[i]);
    if (entry && SameText(entry->key, key)) return i;
  }
  return std::nullopt;
}

std::optional<std::string_view> FindValue(const Lines& lines, std::string_view section,
                                         std::string_view key) {
  const auto found = FindSection(lines, section);
  const auto line = found ? FindKey(lines, *found, key) : std::nullopt;
  if (!line) return std::nullopt;
  return KeyLine(lines[*line])->value;
}

// Where a new key goes: after the section's last key, or under its header.
size_t InsertionPoint(const Lines& lines, const Section& section) {
  size_t point = section.header + 1;
  for (size_t i = point; i < section.end; ++i) {
    if (KeyLine(lines[i])) point = i + 1;
  }
  return point;
}

void SetEntry(Lines& lines, std::string_view section, std::string_view key,
              std::string_view value) {
  std::string entry = std::string(key) + "=" + std::string(value);
  const auto found = FindSection(lines, section);
  if (!found) {
    lines.push_back("[" + std::string(section) + "]");
    lines.push_back(std::move(entry));
  } else if (const auto line = FindKey(lines, *found, key)) {
    lines[*line] = std::move(entry);
  } else {
    lines.insert(lines.begin() + static_cast<ptrdiff_t>(InsertionPoint(lines, *found)),
                 std::move(entry));
  }
}

}  // namespace

// ---- IniFile --------------------------------------------------------------

IniFile::IniFile(std::string fileName) : fileName_(std::move(fileName)) {}

const std::string& IniFile::FileName() const { return fileName_; }

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view def) const {
  const Lines lines = ReadLines(fileName_);
  return std::string(FindValue(lines, section, key).value_or(def));
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int def) const {
  const Lines lines = ReadLines(fileName_);
  const auto value = FindValue(lines, section, key);
  return value ? StrToIntDef(*value, def) : def;
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::WriteString(std::string_view section, std::string_view key,
                          std::string_view value) {
  Lines lines = ReadLinesForUpdate(fileName_);
  SetEntry(lines, section, key, value);
  ReplaceFile(fileName_, JoinLines(lines));
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  WriteString(section, key, IntToStr(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

bool IniFile::SectionExists(std::string_view section) const {
  return FindSection(ReadLines(fileName_), section).has_value();
}

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
  return FindValue(ReadLines(fileName_), section, key).has_value();
}

std::vector<std::string> IniFile::ReadSections() const {
  std::vector<std::string> names;
  for (const std::string& line : ReadLines(fileName_)) {
    const auto header = SectionHeader(line);
    if (!header) continue;
    bool known = false;
    for (const std::string& name : names) known = known || SameText(name, *header);
    if (!known) names.emplace_back(*header);
  }
  return names;
}

std::vector<std::string> IniFile::ReadSection(std::string_view section) const {
  const Lines lines = ReadLines(fileName_);
  std::vector<std::string> keys;
  const auto found = FindSection(lines, section);
  for (size_t i = found ? found->header + 1 : 0; found && i < found->end; ++i) {
    if (const auto entry = KeyLine(lines[i])) keys.emplace_back(entry->key);
  }
  return keys;
}

void IniFile::EraseSection(std::string_view section) {
  Lines lines = ReadLinesForUpdate(fileName_);
  bool changed = false;
  for (auto found = FindSection(lines, section); found; found = FindSection(lines, section)) {
    lines.erase(lines.begin() + static_cast<ptrdiff_t>(found->header),
                lines.begin() + static_cast<ptrdiff_t>(found->end));
    changed = true;
  }
  if (changed) ReplaceFile(fileName_, JoinLines(lines));
}

void IniFile::DeleteKey(std::string_view section, std::string_view key) {
  Lines lines = ReadLinesForUpdate(fileName_);
  const auto found = FindSection(lines, section);
  const auto line = found ? FindKey(lines, *found, key) : std::nullopt;
  if (!line) return;
  lines.erase(lines.begin() + static_cast<ptrdiff_t>(*line));
  ReplaceFile(fileName_, JoinLines(lines));
}

void SetIniRenameFunctionForTesting(IniRenameFunction function) {
  g_renameFunction.store(function);
}

}  // namespace platform
