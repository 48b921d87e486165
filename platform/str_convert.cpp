/*
 * Turns text into integers and doubles under fixed rules, raising EConvertError, giving a default
 * or returning false on failure, and adds ASCII trimming and case helpers. Every integer entry
 * point goes through ParseInteger. It trims blanks, takes the sign and base prefix by hand, leaves
 * the digits to std::from_chars on an unsigned magnitude, then checks the range of the target
 * type. Floats go through ParseFloat, which first checks the shape with CheckFloatShape and uses
 * its rough magnitude to tell overflow from underflow.
 */
#include "platform/str_convert.h"

#include <charconv>
#include <limits>
#include <optional>

#include "platform/exceptions.h"

namespace platform {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Takes an optional sign off the front; returns true for "-".
bool TakeSign(std::string_view& text) {
  if (text.empty() || (text[0] != '+' && text[0] != '-')) return false;
  const bool negative = text[0] == '-';
  text.remove_prefix(1);
  return negative;
}

// Runs after TakeSign, so the prefix follows the sign: "-$10" gives -16; from_chars takes no
// prefix itself, which is why it is stripped here.
int TakeBase(std::string_view& text) {
  if (text.starts_with('$')) {
    text.remove_prefix(1);
    return 16;
  }
  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
    return 16;
  }
  return 10;
}

// The number in text when it is one and lies within [min, max].
std::optional<int64_t> ParseInteger(std::string_view text, int64_t min, int64_t max) {
  text = TrimBlanks(text);
  const bool negative = TakeSign(text);
  const int base = TakeBase(text);
  // A bare sign or prefix such as "-" or "0x" leaves nothing to parse and fails.
  if (text.empty()) return std::nullopt;
  uint64_t magnitude = 0;
  // from_chars on an unsigned type accepts neither sign, so a second sign such as "--5" fails
  // here.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (negative) {
    // Zero minus the unsigned min is the largest magnitude a negative may have: 2147483648 for
    // int, so "-2147483648" passes and "-2147483649" fails; the same wrapping arithmetic turns the
    // magnitude back into the negative value.
    if (magnitude > uint64_t{0} - static_cast<uint64_t>(min)) return std::nullopt;
    return static_cast<int64_t>(uint64_t{0} - magnitude);
  }
  if (magnitude > static_cast<uint64_t>(max)) return std::nullopt;
  return static_cast<int64_t>(magnitude);
}

std::optional<int64_t> ParseInt32(std::string_view text) {
  return ParseInteger(text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

std::optional<int64_t> ParseInt64(std::string_view text) {
  return ParseInteger(text, std::numeric_limits<int64_t>::min(),
                      std::numeric_limits<int64_t>::max());
}

[[noreturn]] void RaiseNotInteger(std::string_view text) {
  throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

size_t SkipDigits(std::string_view text, size_t pos) {
  while (pos < text.size() && IsDigit(text[pos])) ++pos;
  return pos;
}

// Reads a decimal exponent "[sign] digits" starting at pos; a value beyond
// the range of long is clamped, which is far outside any double anyway.
std::optional<long> TakeExponent(std::string_view text, size_t& pos) {
  const bool negative = pos < text.size() && text[pos] == '-';
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
  const size_t start = pos;
  pos = SkipDigits(text, pos);
  if (pos == start) return std::nullopt;
  long value = 0;
  auto [end, error] = std::from_chars(text.data() + start, text.data() + pos, value);
  // Half of the long maximum leaves room for CheckFloatShape to add the integer digit count, and
  // for the negation, without overflowing long.
  if (error == std::errc::result_out_of_range) value = std::numeric_limits<long>::max() / 2;
  return negative ? -value : value;
}

// Checks the shape [sign] digits [. digits] [e [sign] digits] (at least one
// mantissa digit) and returns a rough decimal magnitude of the number (the
// exponent plus the integer digits), so that a result out of range can be
// told apart as overflow or underflow.
std::optional<long> CheckFloatShape(std::string_view text) {
  size_t pos = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
  const size_t intStart = pos;
  pos = SkipDigits(text, pos);
  const size_t intDigits = pos - intStart;
  size_t fracDigits = 0;
  if (pos < text.size() && text[pos] == '.') {
    const size_t fracStart = ++pos;
    pos = SkipDigits(text, pos);
    fracDigits = pos - fracStart;
  }
  // Both "1." and ".5" pass, but "." and "e5" do not.
  if (intDigits + fracDigits == 0) return std::nullopt;
  long exponent = 0;
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    const auto taken = TakeExponent(text, ++pos);
    if (!taken) return std::nullopt;
    exponent = *taken;
  }
  // Rejects anything after the number, including "inf", "nan" and hexadecimal forms that
  // from_chars in general format would otherwise accept.
  if (pos != text.size()) return std::nullopt;
  // For "123.45e-2" this is -2 + 3 = 1; for "1e-400" it is -399. Leading zeros count as integer
  // digits, so the figure is only rough.
  return exponent + static_cast<long>(intDigits);
}

std::optional<double> ParseFloat(std::string_view text) {
  text = TrimBlanks(text);
  const auto magnitude = CheckFloatShape(text);
  if (!magnitude) return std::nullopt;
  const bool negative = text.starts_with('-');
  // The sign is taken off and applied after parsing, since from_chars rejects a leading "+"; "-0"
  // and an underflowing negative give -0.0.
  if (text.starts_with('+') || negative) text.remove_prefix(1);
  double value = 0.0;
  auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (error == std::errc::result_out_of_range) {
    if (*magnitude > 0) return std::nullopt;  // too large for a double
    value = 0.0;                              // too small: it is zero
  } else if (error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

}  // namespace

int StrToInt(std::string_view text) {
  const auto value = ParseInt32(text);
  if (!value) RaiseNotInteger(text);
  // ParseInt32 has already limited the value to the int range, so the narrowing cast cannot change
  // it.
  return static_cast<int>(*value);
}

int64_t StrToInt64(std::string_view text) {
  const auto value = ParseInt64(text);
  if (!value) RaiseNotInteger(text);
  return *value;
}

int StrToIntDef(std::string_view text, int def) {
  // def is widened to int64_t by value_or and narrowed back unchanged.
  return static_cast<int>(ParseInt32(text).value_or(def));
}

int64_t StrToInt64Def(std::string_view text, int64_t def) {
  return ParseInt64(text).value_or(def);
}

bool TryStrToInt(std::string_view text, int& out) {
  const auto value = ParseInt32(text);
  // out is left untouched when the text is not a number.
  if (value) out = static_cast<int>(*value);
  return value.has_value();
}

bool TryStrToInt64(std::string_view text, int64_t& out) {
  const auto value = ParseInt64(text);
  if (value) out = *value;
  return value.has_value();
}

double StrToFloat(std::string_view text) {
  const auto value = ParseFloat(text);
  if (!value) throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
  return *value;
}

double StrToFloatDef(std::string_view text, double def) { return ParseFloat(text).value_or(def); }

bool TryStrToFloat(std::string_view text, double& out) {
  const auto value = ParseFloat(text);
  if (value) out = *value;
  return value.has_value();
}

std::string IntToStr(int64_t value) { return std::to_string(value); }

std::string Trim(std::string_view text) {
  // The unsigned cast keeps bytes from 0x80 up, such as UTF-8 sequences, from counting as blanks.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::string LowerCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return result;
}

std::string UpperCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

bool SameText(std::string_view a, std::string_view b) {
  // The size check is a shortcut: the case helpers keep the length, so texts of different lengths
  // can never match.
  return a.size() == b.size() && LowerCase(a) == LowerCase(b);
}

}  // namespace platform
