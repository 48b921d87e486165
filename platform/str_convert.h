#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Integer texts: blanks (spaces, tabs) around the number, an optional sign,
// then decimal digits, or hexadecimal digits behind "$", "0x" or "0X".
// A text that is not such a number, or whose value does not fit the result
// type, raises EConvertError "'<text>' is not a valid integer value".
int StrToInt(std::string_view text);
int64_t StrToInt64(std::string_view text);
// The same conversions, giving def (or false) instead of raising.
int StrToIntDef(std::string_view text, int def);
int64_t StrToInt64Def(std::string_view text, int64_t def);
bool TryStrToInt(std::string_view text, int& out);
bool TryStrToInt64(std::string_view text, int64_t& out);

// Floating-point texts: blanks around the number, an optional sign, digits
// with an optional "." and fraction, an optional exponent "e" or "E". The
// decimal separator is always ".", whatever the locale. Failure raises
// EConvertError "'<text>' is not a valid floating point value".
double StrToFloat(std::string_view text);
double StrToFloatDef(std::string_view text, double def);
bool TryStrToFloat(std::string_view text, double& out);

std::string IntToStr(int64_t value);

// Text helpers of the run time. Trim drops leading and trailing blanks and
// control characters (every byte up to and including the space); the case
// helpers change the ASCII letters only.
std::string Trim(std::string_view text);
std::string LowerCase(std::string_view text);
std::string UpperCase(std::string_view text);
bool SameText(std::string_view a, std::string_view b);

}  // namespace platform
