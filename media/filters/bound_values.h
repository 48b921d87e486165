#pragma once

// Host variables that a picture adjustment filter may be bound to.
//
// A filter text never carries a memory address: a host that wants to change
// an adjustment while a conversion runs registers a value here and puts the
// decimal handle it gets into the filter's argument ("nativehue=0:0:7:8").
// The filter then reads the value again for every slice and writes a value it
// had to clamp back. A value stays alive for as long as a filter holds it,
// also after the host has unregistered its handle.
//
// Any thread may call these functions; the registry has its own lock and the
// values themselves are atomic, so a host on the main thread and a filter on
// a worker never race.

#include <atomic>
#include <cstdint>
#include <memory>

namespace media {

using TBoundValue = std::atomic<int32_t>;
using TBoundValueRef = std::shared_ptr<TBoundValue>;

// Registers a new value holding AInitial; the handle is positive and never
// given out twice in the process.
int64_t RegisterBoundValue(int32_t AInitial = 0);

// Forgets AHandle; false when it was not registered. Filters that hold the
// value keep it.
bool UnregisterBoundValue(int64_t AHandle);

// The value registered under AHandle, null when there is none.
TBoundValueRef FindBoundValue(int64_t AHandle);

// Writes AValue to the value under AHandle; false when there is none.
bool SetBoundValue(int64_t AHandle, int32_t AValue);

// Reads the value under AHandle into AValue; false when there is none.
bool GetBoundValue(int64_t AHandle, int32_t& AValue);

}  // namespace media
