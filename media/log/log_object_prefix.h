#pragma once

#include <cstdarg>
#include <string>

namespace media {

// The prefix that names the media-library object a message comes from:
// "[%s @ %p] " with the item name and address of the object's parent context,
// when its class names one that exists, then "[%s @ %p]" (no trailing blank)
// with the object's own. AObject points to a structure whose first member is
// its AVClass pointer; a null object, or one without a class, has no prefix.
std::string LibraryMessagePrefix(void* AObject);

// Appends the printf-style message AFormat with its arguments to AText. The
// text grows as needed, so no message is cut; AArgs is left untouched.
void AppendLibraryMessage(std::string& AText, const char* AFormat, va_list AArgs);

}  // namespace media
