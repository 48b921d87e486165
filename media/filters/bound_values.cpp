/*
 * Maps handles to shared atomics under one mutex. The handle counter only grows from 1, so 0 is
 * never a handle and an unregistered handle is not given out again. Set and Get look the value up
 * under the lock and use the atomic after the lock is released, holding their own reference so
 * that a concurrent unregister cannot free it.
 */
#include "media/filters/bound_values.h"

#include <map>
#include <mutex>

namespace media {

namespace {

std::mutex registryLock;
std::map<int64_t, TBoundValueRef> registry;  // guarded by registryLock
int64_t lastHandle = 0;                       // guarded by registryLock

}  // namespace

int64_t RegisterBoundValue(int32_t AInitial) {
  auto value = std::make_shared<TBoundValue>(AInitial);
  std::lock_guard guard(registryLock);
  registry.emplace(++lastHandle, std::move(value));
  return lastHandle;
}

bool UnregisterBoundValue(int64_t AHandle) {
  std::lock_guard guard(registryLock);
  return registry.erase(AHandle) != 0;
}

TBoundValueRef FindBoundValue(int64_t AHandle) {
  std::lock_guard guard(registryLock);
  const auto found = registry.find(AHandle);
  return found == registry.end() ? nullptr : found->second;
}

bool SetBoundValue(int64_t AHandle, int32_t AValue) {
  const TBoundValueRef value = FindBoundValue(AHandle);
  if (!value) return false;
  value->store(AValue);
  return true;
}

bool GetBoundValue(int64_t AHandle, int32_t& AValue) {
  const TBoundValueRef value = FindBoundValue(AHandle);
  if (!value) return false;
  AValue = value->load();
  return true;
}

}  // namespace media
