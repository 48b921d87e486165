#include "encoder/output_names.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <utility>

#include "encoder/profile_output_records.h"

namespace encoder {

namespace {

namespace fs = std::filesystem;

using TFileIdentity = std::pair<dev_t, ino_t>;

// The identity of the file APath names, following links; none when there is none.
std::optional<TFileIdentity> IdentityOf(const std::string& APath) {
  struct stat info {};
  if (::stat(APath.c_str(), &info) != 0) return std::nullopt;
  return TFileIdentity{info.st_dev, info.st_ino};
}

// The absolute path with links, "." and ".." resolved as far as it exists.
std::string Resolved(const std::string& APath) {
  std::error_code error;
  fs::path resolved = fs::weakly_canonical(APath, error);
  if (error) resolved = fs::absolute(APath, error).lexically_normal();
  return resolved.string();
}

// Files known by path and by identity.
class TFileSet {
 public:
  void Add(const std::string& APath) {
    FPaths.insert(Resolved(APath));
    if (const auto identity = IdentityOf(APath)) FIdentities.insert(*identity);
  }
  bool Holds(const std::string& APath) const {
    if (FPaths.count(Resolved(APath))) return true;
    const auto identity = IdentityOf(APath);
    return identity && FIdentities.count(*identity);
  }

 private:
  std::set<std::string> FPaths;
  std::set<TFileIdentity> FIdentities;
};

// The place in AName (a path) where a tag or a temporary mark goes: before
// the extension of its file name, or at the end when it has none.
size_t ExtensionStart(const std::string& AName) {
  const size_t slash = AName.rfind('/');
  const size_t point = AName.rfind('.');
  if (point == std::string::npos || (slash != std::string::npos && point < slash) ||
      point == (slash == std::string::npos ? 0 : slash + 1)) {
    return AName.size();
  }
  return point;
}

std::string NthTag(const std::string& ABase, int AIndex) {
  if (ABase.empty()) return std::to_string(AIndex + 1);
  return AIndex == 0 ? ABase : ABase + " " + std::to_string(AIndex + 1);
}

bool Exists(const std::string& APath) {
  struct stat info {};
  return ::lstat(APath.c_str(), &info) == 0;
}

// ATemporary moved to ATarget unless a file is there; false with errno
// EEXIST when one is. Where the file system cannot refuse in one step,
// a hard link is tried, then a look before the move.
bool MoveWithoutReplacing(const std::string& ATemporary, const std::string& ATarget) {
  if (::renameat2(AT_FDCWD, ATemporary.c_str(), AT_FDCWD, ATarget.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
  if (::link(ATemporary.c_str(), ATarget.c_str()) == 0) {
    ::unlink(ATemporary.c_str());
    return true;
  }
  if (errno == EEXIST) return false;
  if (Exists(ATarget)) {
    errno = EEXIST;
    return false;
  }
  return ::rename(ATemporary.c_str(), ATarget.c_str()) == 0;
}

}  // namespace

std::vector<std::string> DistinctOutputNames(const std::vector<std::string>& AInputs, const std::string& AFolder,
                                             const std::string& AExt) {
  TFileSet taken;
  for (const std::string& input : AInputs) taken.Add(input);
  std::vector<std::string> names;
  names.reserve(AInputs.size());
  for (const std::string& input : AInputs) {
    const std::string first = OutputFileName(AFolder, input, AExt);
    std::string name = first;
    for (int index = 1; taken.Holds(name); ++index) name = TaggedName(first, NthTag("", index));
    taken.Add(name);
    names.push_back(std::move(name));
  }
  return names;
}

bool IsOneOfFiles(const std::string& APath, const std::vector<std::string>& APaths) {
  TFileSet files;
  for (const std::string& path : APaths) files.Add(path);
  return files.Holds(APath);
}

std::string TaggedName(const std::string& AFinal, const std::string& ATag) {
  const size_t at = ExtensionStart(AFinal);
  return AFinal.substr(0, at) + " (" + ATag + ")" + AFinal.substr(at);
}

std::string FreeName(const std::string& AFinal, const std::string& ABase, const std::vector<std::string>& ATaken) {
  TFileSet taken;
  for (const std::string& path : ATaken) taken.Add(path);
  for (int index = ABase.empty() ? 1 : 0;; ++index) {
    const std::string name = TaggedName(AFinal, NthTag(ABase, index));
    if (!Exists(name) && !taken.Holds(name)) return name;
  }
}

std::string TemporaryName(const std::string& AFinal) {
  static std::atomic<unsigned> counter{0};
  const size_t slash = AFinal.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const size_t at = ExtensionStart(AFinal);
  return AFinal.substr(0, nameStart) + "." + AFinal.substr(nameStart, at - nameStart) + "." +
         std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + ".part" + AFinal.substr(at);
}

std::string PutInPlace(const std::string& ATemporary, const std::string& AFinal, bool AReplace,
                       const std::string& AOtherwiseTag, std::string& AError) {
  if (AReplace) {
    if (::rename(ATemporary.c_str(), AFinal.c_str()) == 0) return AFinal;
    AError = AFinal + ": " + std::strerror(errno);
    return {};
  }
  for (int index = -1;; ++index) {
    const std::string name =
        index < 0 ? AFinal : TaggedName(AFinal, NthTag(AOtherwiseTag, index + (AOtherwiseTag.empty() ? 1 : 0)));
    if (MoveWithoutReplacing(ATemporary, name)) return name;
    if (errno != EEXIST) {
      AError = name + ": " + std::strerror(errno);
      return {};
    }
  }
}

}  // namespace encoder
