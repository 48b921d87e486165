/*
 * Keeps a locked list of pointers to filter records; only the pointer is stored, so a record must
 * outlive its use here. Register asks the library query first, outside the lock, and refuses
 * unless the answer is kAbsent, so a registration before the filter library loads has no effect.
 * It then refuses a name that is already registered.
 */
#include "media/filters/native_filter_registry.h"

#include <algorithm>

namespace media {

namespace {

TLibraryFilterName AskLibrary(const char* AName) {
  if (!ff::avfilter.avfilter_get_by_name) return TLibraryFilterName::kNotLoaded;
  return ff::avfilter.avfilter_get_by_name(AName) ? TLibraryFilterName::kPresent : TLibraryFilterName::kAbsent;
}

}  // namespace

bool TNativeFilterRegistry::Register(const TNativeFilterRecord& ARecord) {
  if (query_(ARecord.name) != TLibraryFilterName::kAbsent) return false;
  std::lock_guard guard(lock_);
  const bool known = std::any_of(records_.begin(), records_.end(), [&](const TNativeFilterRecord* ARegistered) {
    return std::string_view(ARegistered->name) == ARecord.name;
  });
  if (known) return false;
  records_.push_back(&ARecord);
  return true;
}

const TNativeFilterRecord* TNativeFilterRegistry::Find(std::string_view AName) const {
  std::lock_guard guard(lock_);
  for (const TNativeFilterRecord* record : records_) {
    if (AName == record->name) return record;
  }
  return nullptr;
}

void TNativeFilterRegistry::Clear() {
  std::lock_guard guard(lock_);
  records_.clear();
}

TNativeFilterRegistry& NativeFilters() {
  static TNativeFilterRegistry registry(&AskLibrary);
  return registry;
}

void RegisterProgramFilters() {
  // Return values are ignored; calling again leaves the registry unchanged.
  NativeFilters().Register(NativeEqFilter());
  NativeFilters().Register(NativeHueFilter());
}

}  // namespace media
