#pragma once

#include <string>
#include <string_view>

#include "media/ffmpeg/ffmpeg_api.h"

namespace media {

// The text before the first ASeparator in ASource (all of it when there is
// none). With ARemove, that part and the separator are deleted from ASource.
std::string CutAtSeparator(std::string& ASource, std::string_view ASeparator, bool ARemove);

// The value of AKey in a metadata dictionary (first entry, exact letter
// case), else ADefault. Needs avutil loaded.
std::string MetadataText(const AVDictionary* ADictionary, const std::string& AKey, const std::string& ADefault);

// Text handed to the media libraries (file names) and text read from them.
// The system's 8-bit text is UTF-8 already, so both pass the text unchanged;
// they mark the places where text crosses into and out of the libraries.
inline std::string UTF8Name(std::string_view AText) { return std::string(AText); }
inline std::string FromUTF8(std::string_view AText) { return std::string(AText); }

}  // namespace media
