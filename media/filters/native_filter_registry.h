#pragma once

// The registry of native filters: the names a filter text may use for the
// system's own filters (media/filters/native_filter.h). A name that libavfilter has
// itself is never registered, so a filter text always reaches the library's
// filter of that name.

#include <functional>
#include <mutex>
#include <string_view>
#include <vector>

#include "media/filters/native_filter.h"

namespace media {

// What the filter library says about a name.
enum class TLibraryFilterName { kNotLoaded, kPresent, kAbsent };

class TNativeFilterRegistry {
 public:
  using TLibraryQuery = std::function<TLibraryFilterName(const char* AName)>;

  explicit TNativeFilterRegistry(TLibraryQuery AQuery) : query_(std::move(AQuery)) {}

  // Registers ARecord when the filter library is loaded and has no filter of
  // its name and no record of that name is registered; true when it was
  // registered now.
  bool Register(const TNativeFilterRecord& ARecord);
  // The registered record named AName, null when there is none.
  const TNativeFilterRecord* Find(std::string_view AName) const;
  // Forgets every record.
  void Clear();

 private:
  TLibraryQuery query_;
  mutable std::mutex lock_;
  std::vector<const TNativeFilterRecord*> records_;  // guarded by lock_
};

// The registry of the process, which asks the loaded filter library. The
// loader registers "rotate" when it loads the filter library; each host
// registers "nativeeq" and "nativehue" (RegisterProgramFilters) once the
// encoder's libraries load.
TNativeFilterRegistry& NativeFilters();

// Registers the program's own picture filters, "nativeeq" and "nativehue".
void RegisterProgramFilters();

}  // namespace media
