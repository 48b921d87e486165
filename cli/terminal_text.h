#pragma once

// Texts from outside (file names, titles, library messages) made safe to
// print: control characters shown as "\xHH" so that none can move the
// cursor, clear the screen or split a result line in two; and the same
// texts as JSON strings.

#include <string>
#include <string_view>

namespace cli {

// AText with every control character (C0, DEL and the UTF-8 forms of the C1
// controls) but those in AKept replaced by "\xHH" per byte; everything else
// as it is.
std::string TerminalSafe(std::string_view AText, std::string_view AKept = {});

// AText as a JSON string with its quotes: '"', '\' and control characters
// escaped; bytes that are not UTF-8 stand for the characters U+0080..U+00FF.
std::string JsonString(std::string_view AText);

}  // namespace cli
