#pragma once

// Cutting a filter text at the system's own filters. libavfilter cannot hold
// them, so a text such as "scale=320:240,nativehue=20:30,hflip" runs as a
// chain: a library graph ("scale=320:240"), the native filter, another
// library graph ("hflip"), each native filter between a buffer sink and a
// buffer source. Only plain chains (filters separated by commas) can be cut;
// a text without native filters goes to the library whole, labels and all.

#include <string>
#include <vector>

#include "media/filters/native_filter_registry.h"

namespace engine {

// One native filter and the library text that follows it, up to the next
// native filter or the end (empty when none).
struct TNativeStagePlan {
  const media::TNativeFilterRecord* record = nullptr;
  std::string args;  // the text after "=", as it stands
  std::string text;
};

struct TFilterChainPlan {
  std::string head;  // the library text before the first native filter
  std::vector<TNativeStagePlan> stages;
};

// Cuts AText at the filters registered in ARegistry into APlan. False, with
// the reason in AWhy, when a native filter stands in a graph that is not a
// plain chain.
bool PlanFilterChain(const std::string& AText, const media::TNativeFilterRegistry& ARegistry, TFilterChainPlan& APlan,
                     std::string& AWhy);

}  // namespace engine
