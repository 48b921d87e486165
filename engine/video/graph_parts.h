#pragma once

// Building blocks of the video filter graphs: filters made by kind, a sink
// limited to some pixel formats, and a filter text put between two filters.

#include <span>
#include <string>

#include "media/ffmpeg/ffmpeg_api.h"

namespace engine {

// A filter of kind AKind named AName in AGraph, with AArgs (none when empty).
int CreateFilter(AVFilterGraph& AGraph, AVFilterContext** AFilter, const char* AKind, const char* AName,
                 const std::string& AArgs);

// A buffer sink "out" in AGraph giving one of AFormats.
int CreateSink(AVFilterGraph& AGraph, AVFilterContext** ASink, std::span<const AVPixelFormat> AFormats);

// Puts AText between AFrom (the text's input) and ATo (its output), or links
// the two when AText is empty.
int JoinWithText(AVFilterGraph& AGraph, const std::string& AText, AVFilterContext* AFrom, AVFilterContext* ATo);

// Lets the scalers the graph inserts itself use ASwsFlags.
int SetGraphScaleFlags(AVFilterGraph& AGraph, int ASwsFlags);

}  // namespace engine
