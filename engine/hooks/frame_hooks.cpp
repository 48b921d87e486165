/*
 * Loads the frame-hook modules of the vhook option: the option text is split into words, the
 * shared object named by the first word is opened through a process-wide cache guarded by a mutex,
 * and its Process, Configure and Release entry points are looked up. Configure is called with all
 * the words, module name first. Every failure writes its reason to the media libraries' log and
 * gives null. An entry that is handed back calls Release on its context when it is destroyed, and
 * no module is ever unloaded.
 */
#include "engine/hooks/frame_hooks.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

#include "media/ffmpeg/ffmpeg_api.h"

namespace engine {

namespace {

constexpr size_t kMaxWords = 255;

std::vector<std::string> SplitWords(const std::string& AArgs) {
  // Any "|" makes the pipe the only separator, so "m.so|a b" gives the two words "m.so" and "a b".
  // Without one, spaces and tabs split, and runs of separators give no empty words.
  const char* separators = AArgs.find('|') != std::string::npos ? "|" : " \t";
  std::vector<std::string> words;
  size_t pos = AArgs.find_first_not_of(separators);
  // Words past the 255th are dropped without a message.
  while (pos != std::string::npos && words.size() < kMaxWords) {
    const size_t end = AArgs.find_first_of(separators, pos);
    words.push_back(AArgs.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
    pos = end == std::string::npos ? end : AArgs.find_first_not_of(separators, end);
  }
  return words;
}

void LibraryLog(const std::string& AText) { media::ff::avutil.av_log(nullptr, AV_LOG_ERROR, "%s\n", AText.c_str()); }

// The modules loaded so far, by the name they were asked for: each is loaded
// once for all tasks and stays loaded until the process ends.
std::mutex modulesLock;
std::map<std::string, void*> modules;  // guarded by modulesLock; any thread that adds a hook

void* LoadModule(const std::string& AName) {
  std::lock_guard guard(modulesLock);
  const auto found = modules.find(AName);
  if (found != modules.end()) return found->second;
  // RTLD_NOW resolves every symbol of the module here, so a module with unresolved symbols fails
  // to load rather than failing at its first call.
  void* handle = dlopen(AName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = dlerror();
    // dlerror can return null, so a message of the engine's own stands in.
    LibraryLog(reason ? reason : ("Cannot load " + AName));
    return nullptr;
  }
  modules.emplace(AName, handle);
  return handle;
}

template <typename Function>
Function Entry(void* AHandle, const char* AName) {
  return reinterpret_cast<Function>(dlsym(AHandle, AName));
}

}  // namespace

// The failure paths return while Release is still null, so a module whose Configure refused is
// never released.
TFrameHookEntry::~TFrameHookEntry() {
  if (Release) Release(ctx);
}

std::unique_ptr<TFrameHookEntry> LoadFrameHook(const std::string& AArgs) {
  std::vector<std::string> words = SplitWords(AArgs);
  if (words.empty()) return nullptr;
  const std::string& module = words.front();
  void* handle = LoadModule(module);
  if (!handle) return nullptr;

  auto entry = std::make_unique<TFrameHookEntry>();
  entry->Process = Entry<TFrameHookProcess>(handle, "Process");
  if (!entry->Process) {
    LibraryLog("Failed to find Process entrypoint in " + module);
    return nullptr;
  }
  entry->Configure = Entry<TFrameHookConfigure>(handle, "Configure");
  // A module without Configure is still accepted when the option gave only the module name.
  if (!entry->Configure && words.size() > 1) {
    LibraryLog("Failed to find Configure entrypoint in " + module);
    return nullptr;
  }
  if (entry->Configure) {
    std::vector<char*> argv;
    // The pointers point into words, which lives until Configure returns; the list ends with a
    // null pointer after argc entries.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // The module writes its own context through &entry->ctx; Process and Release get that value
    // later.
    if (entry->Configure(&entry->ctx, static_cast<int>(words.size()), argv.data()) != 0) {
      LibraryLog("Failed to Configure " + module);
      return nullptr;
    }
  }
  // Only a configured hook is released.
  entry->Release = Entry<TFrameHookRelease>(handle, "Release");
  return entry;
}

}  // namespace engine
