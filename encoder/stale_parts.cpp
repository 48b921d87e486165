#include "encoder/stale_parts.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <limits>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace encoder {

namespace {

constexpr std::string_view kPartMark = ".part";

struct TFolderCloser {
  void operator()(DIR* AFolder) const { ::closedir(AFolder); }
};
using TFolder = std::unique_ptr<DIR, TFolderCloser>;

// Decimal digits as std::to_string writes a number: no sign, no leading zero.
bool IsWrittenNumber(std::string_view AText) {
  if (AText.empty() || AText.size() > 10 || (AText.size() > 1 && AText.front() == '0')) return false;
  return std::all_of(AText.begin(), AText.end(), [](char ADigit) { return ADigit >= '0' && ADigit <= '9'; });
}

// The process of "NAME.PID-N", the hidden name without its leading point
// and without ".part" and what follows; NAME is the final name less its
// extension, so that without one (AWithExtension false) it holds no point
// but a leading one.
std::optional<pid_t> OwnerOfStem(std::string_view AStem, bool AWithExtension) {
  const size_t dash = AStem.rfind('-');
  if (dash == std::string_view::npos || dash == 0 || !IsWrittenNumber(AStem.substr(dash + 1))) return std::nullopt;
  const size_t point = AStem.rfind('.', dash - 1);
  if (point == std::string_view::npos || point == 0) return std::nullopt;
  const std::string_view pidText = AStem.substr(point + 1, dash - point - 1);
  const std::string_view name = AStem.substr(0, point);
  if (!IsWrittenNumber(pidText) || (!AWithExtension && name.find('.', 1) != std::string_view::npos)) {
    return std::nullopt;
  }
  long long pid = 0;
  std::from_chars(pidText.data(), pidText.data() + pidText.size(), pid);
  if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return std::nullopt;
  return static_cast<pid_t>(pid);
}

// The target of the link APath in ATarget; 0, or the errno of the failure.
int ReadLink(const std::string& APath, std::string& ATarget) {
  char target[4096];
  const ssize_t length = ::readlink(APath.c_str(), target, sizeof(target));
  if (length < 0) return errno;
  ATarget.assign(target, static_cast<size_t>(length));
  return 0;
}

// An executable's path without the mark the kernel adds once the file is
// gone (replaced by an upgrade or a rebuild while the program ran).
std::string WithoutDeletedMark(std::string APath) {
  constexpr std::string_view kDeleted = " (deleted)";
  if (APath.ends_with(kDeleted)) APath.resize(APath.size() - kDeleted.size());
  return APath;
}

bool SameFile(const std::string& A, const std::string& B) {
  struct stat first {};
  struct stat second {};
  return ::stat(A.c_str(), &first) == 0 && ::stat(B.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

enum class TProgram { This, Other, Unknown };

// What the running process APid executes, against this program.
TProgram ProgramOf(pid_t APid) {
  if (APid == ::getpid()) return TProgram::This;
  std::string own;
  if (ReadLink("/proc/self/exe", own) != 0) return TProgram::Unknown;  // no /proc to look in
  const std::string exe = "/proc/" + std::to_string(APid) + "/exe";
  std::string target;
  // No executable: a process that has ended (a zombie) or a kernel thread.
  if (const int error = ReadLink(exe, target); error != 0) return error == ENOENT ? TProgram::Other : TProgram::Unknown;
  if (SameFile(exe, "/proc/self/exe")) return TProgram::This;
  target = WithoutDeletedMark(target);
  if (target == WithoutDeletedMark(own)) return TProgram::This;
  const std::string name = target.substr(target.rfind('/') + 1);
  return name == "vaskconverter" || name == "vaskconverter-cli" ? TProgram::This : TProgram::Other;
}

// Whether the process APid has the file AFile open; true when that cannot be seen.
bool HasOpen(pid_t APid, const std::string& AFile) {
  struct stat file {};
  if (::stat(AFile.c_str(), &file) != 0) return false;
  const std::string fds = "/proc/" + std::to_string(APid) + "/fd";
  const TFolder folder(::opendir(fds.c_str()));
  if (!folder) return errno != ENOENT;
  while (const dirent* entry = ::readdir(folder.get())) {
    struct stat opened {};
    if (::fstatat(::dirfd(folder.get()), entry->d_name, &opened, 0) == 0 && opened.st_dev == file.st_dev &&
        opened.st_ino == file.st_ino) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<pid_t> PartialFileOwner(std::string_view AName) {
  if (AName.size() < 2 || AName.front() != '.') return std::nullopt;
  const std::string_view rest = AName.substr(1);
  // Without an extension the name ends in ".part"; with one, ".part" stands
  // before the extension's point, the last one.
  if (rest.ends_with(kPartMark)) {
    if (auto owner = OwnerOfStem(rest.substr(0, rest.size() - kPartMark.size()), false)) return owner;
  }
  const size_t point = rest.rfind('.');
  if (point == std::string_view::npos || !rest.substr(0, point).ends_with(kPartMark)) return std::nullopt;
  return OwnerOfStem(rest.substr(0, point - kPartMark.size()), true);
}

bool PartialFileWriterMayRun(pid_t APid, const std::string& AFile) {
  if (APid <= 0) return true;  // names no one process
  // EPERM: a process of another user, which runs.
  if (::kill(APid, 0) != 0) return errno != ESRCH;
  switch (ProgramOf(APid)) {
    case TProgram::This:
    case TProgram::Unknown: return true;
    case TProgram::Other: return HasOpen(APid, AFile);
  }
  return true;
}

int RemoveStalePartialFiles(const std::string& AFolder) {
  const TFolder folder(::opendir(AFolder.c_str()));
  if (!folder) return 0;
  // The names first: the folder is not changed while it is read.
  std::vector<std::pair<std::string, pid_t>> partial;
  while (const dirent* entry = ::readdir(folder.get())) {
    if (const auto owner = PartialFileOwner(entry->d_name)) partial.emplace_back(entry->d_name, *owner);
  }
  const int folderFd = ::dirfd(folder.get());
  int removed = 0;
  for (const auto& [name, owner] : partial) {
    struct stat info {};
    if (::fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
    if (PartialFileWriterMayRun(owner, AFolder + "/" + name)) continue;
    if (::unlinkat(folderFd, name.c_str(), 0) == 0) ++removed;
  }
  return removed;
}

int RemoveStalePartialOutputs(const TRunPlan& APlan) {
  std::set<std::string> folders;
  for (const TPlannedFile& file : APlan.Files()) {
    if (file.Output.empty()) continue;
    const std::string folder = std::filesystem::path(file.Output).parent_path().string();
    folders.insert(folder.empty() ? std::string(".") : folder);
  }
  int removed = 0;
  for (const std::string& folder : folders) removed += RemoveStalePartialFiles(folder);
  return removed;
}

}  // namespace encoder
