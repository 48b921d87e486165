#include "engine/output/open_file_registry.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

namespace engine {

namespace {

// What makes a file the same file: its device and inode.
struct TFileIdentity {
  dev_t Device = 0;
  ino_t Inode = 0;
  bool operator==(const TFileIdentity&) const = default;
};

enum class TFileUse { Input, Output };

struct TOpenFile {
  const void* Owner;
  TFileUse Use;
  std::filesystem::path Resolved;
  std::optional<TFileIdentity> Identity;  // when the file existed at registration
};

std::mutex& RegistryLock() {
  static std::mutex lock;
  return lock;
}

// Guarded by RegistryLock(); any thread.
std::vector<TOpenFile>& OpenFiles() {
  static std::vector<TOpenFile> files;
  return files;
}

// The absolute path with symbolic links and "." / ".." resolved for the part
// that exists; the path made absolute when even that fails.
std::filesystem::path Resolve(const std::string& APath) {
  std::error_code error;
  std::filesystem::path resolved = std::filesystem::weakly_canonical(APath, error);
  if (error) resolved = std::filesystem::absolute(APath, error).lexically_normal();
  return resolved;
}

// The identity of the file the path names, following symbolic links; none
// when it does not exist.
std::optional<TFileIdentity> IdentityOf(const std::filesystem::path& APath) {
  struct stat info {};
  if (::stat(APath.c_str(), &info) != 0) return std::nullopt;
  return TFileIdentity{info.st_dev, info.st_ino};
}

// Whether a registered file is the file `APath` (resolved) with identity `AIdentity` names.
bool IsSameFile(const TOpenFile& AFile, const std::filesystem::path& APath,
                const std::optional<TFileIdentity>& AIdentity) {
  if (AFile.Resolved == APath) return true;
  if (!AIdentity) return false;
  // The registered file as it was opened, and whatever its path names now.
  return AFile.Identity == AIdentity || IdentityOf(AFile.Resolved) == AIdentity;
}

void Register(const void* AOwner, TFileUse AUse, const std::string& APath) {
  std::filesystem::path resolved = Resolve(APath);
  std::optional<TFileIdentity> identity = IdentityOf(resolved);
  std::lock_guard guard(RegistryLock());
  OpenFiles().push_back({AOwner, AUse, std::move(resolved), identity});
}

}  // namespace

void RegisterInputFile(const void* owner, const std::string& path) { Register(owner, TFileUse::Input, path); }

void RegisterOutputFile(const void* owner, const std::string& path) { Register(owner, TFileUse::Output, path); }

void UnregisterFiles(const void* owner) {
  std::lock_guard guard(RegistryLock());
  std::erase_if(OpenFiles(), [owner](const TOpenFile& file) { return file.Owner == owner; });
}

std::string CheckOutputFile(const void* owner, const std::string& path) {
  const std::filesystem::path resolved = Resolve(path);
  const std::optional<TFileIdentity> identity = IdentityOf(resolved);
  std::lock_guard guard(RegistryLock());
  const std::vector<TOpenFile>& files = OpenFiles();
  const auto isInput = [&](const TOpenFile& file) {
    return file.Use == TFileUse::Input && IsSameFile(file, resolved, identity);
  };
  if (std::any_of(files.begin(), files.end(), isInput)) return path + ": output file is the same as an input file";
  const auto isOthersOutput = [&](const TOpenFile& file) {
    return file.Use == TFileUse::Output && file.Owner != owner && IsSameFile(file, resolved, identity);
  };
  if (std::any_of(files.begin(), files.end(), isOthersOutput)) return path + ": output file is already being written";
  return {};
}

}  // namespace engine
