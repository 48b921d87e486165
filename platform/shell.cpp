#include "platform/shell.h"

#include <memory>
#include <mutex>
#include <utility>

namespace platform {

namespace {

std::mutex g_hookMutex;
// The installed hook; guarded by g_hookMutex, set by the main thread, read by
// any thread that asks for the shell. Held by shared pointer so that a call
// in progress keeps its hook alive while another one is installed.
std::shared_ptr<const ShellOpenHook> g_hook;

}  // namespace

void SetShellOpenHook(ShellOpenHook hook) {
  auto installed = hook ? std::make_shared<const ShellOpenHook>(std::move(hook)) : nullptr;
  {
    const std::lock_guard lock(g_hookMutex);
    g_hook.swap(installed);
  }
  // The previous hook, now in `installed`, is released outside the lock.
}

bool ShellOpen(const std::string& target) {
  std::shared_ptr<const ShellOpenHook> hook;
  {
    const std::lock_guard lock(g_hookMutex);
    hook = g_hook;
  }
  // The hook runs outside the lock: it may take long or install another hook.
  return hook ? (*hook)(target) : false;
}

}  // namespace platform
