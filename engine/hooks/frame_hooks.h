#pragma once

// Frame-hook modules of the option vhook: shared objects loaded by path and
// kept loaded for the rest of the process (one load per module name), whose
// entry points an engine calls for every decoded picture.

#include <memory>
#include <string>
#include <vector>

#include "engine/hooks/frame_hook_api.h"

namespace engine {

// One hook of an engine's chain. Release, when the module has it, is called
// with ctx when the entry goes.
struct TFrameHookEntry {
  TFrameHookConfigure Configure = nullptr;
  TFrameHookProcess Process = nullptr;
  TFrameHookRelease Release = nullptr;
  void* ctx = nullptr;

  TFrameHookEntry() = default;
  ~TFrameHookEntry();
  TFrameHookEntry(const TFrameHookEntry&) = delete;
  TFrameHookEntry& operator=(const TFrameHookEntry&) = delete;
};

// The hooks in the order they were added.
using TFrameHookChain = std::vector<std::unique_ptr<TFrameHookEntry>>;

// Splits AArgs into words (at "|" when it has one, else at blanks; at most
// 255), loads the module named by the first word and configures it with the
// words. Null when that fails; the reason went to the media libraries' log.
std::unique_ptr<TFrameHookEntry> LoadFrameHook(const std::string& AArgs);

}  // namespace engine
