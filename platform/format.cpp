/*
 * Turns a format text and a list of typed arguments into a string. FormatV builds a Formatter that
 * scans the text, copying literal runs. At each '%' it parses a Spec, takes arguments in order or
 * from an explicit index, converts the argument with the helper for the type letter, and pads the
 * result to the width. Any mismatch raises EFormatError carrying the whole format text.
 */
#include "platform/format.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "platform/exceptions.h"

namespace platform {

namespace {

// Keeps only the low `bytes` bytes, so an int -1 stored with 4 bytes becomes 0xFFFFFFFF. Widths of
// 8 or more are kept whole, because shifting a 64-bit value by 64 is undefined.
uint64_t Truncate(uint64_t bits, unsigned bytes) {
  return bytes >= 8 ? bits : bits & ((uint64_t{1} << (bytes * 8)) - 1);
}

}  // namespace

FormatArg::FormatArg(long long value, unsigned bytes)
    : kind_(Kind::Integer),
      signed_(true),
      bytes_(bytes),
      bits_(Truncate(static_cast<uint64_t>(value), bytes)) {}

FormatArg::FormatArg(unsigned long long value, unsigned bytes)
    : kind_(Kind::Integer), signed_(false), bytes_(bytes), bits_(Truncate(value, bytes)) {}

int64_t FormatArg::SignedValue() const noexcept {
  if (bytes_ >= 8) return static_cast<int64_t>(bits_);
  // Sign-extends from the integer's own width: for 4 bytes, 0xFFFFFFFF xor 0x80000000 gives
  // 0x7FFFFFFF, and subtracting 0x80000000 wraps to -1.
  const uint64_t sign = uint64_t{1} << (bytes_ * 8 - 1);
  return static_cast<int64_t>((bits_ ^ sign) - sign);
}

namespace {

constexpr int kMaxFloatDigits = 18;
// Widths and precisions above this raise: a format text from outside could
// otherwise ask for a field of thousands of millions of characters.
constexpr int kMaxFieldSize = 65536;

// One parsed placeholder.
struct Spec {
  bool left = false;
  bool zero = false;
  int width = 0;
  std::optional<int> precision;
  char type = '\0';
};

size_t Utf8Length(std::string_view text) {
  return static_cast<size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// The first `count` UTF-8 characters of text, never cutting one in half.
std::string_view Utf8Prefix(std::string_view text, size_t count) {
  size_t seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Stops at the lead byte of character count + 1. For "héllo" and count 2 it cuts before the
    // first "l", giving "hé"; shorter texts come back whole.
    if ((text[i] & 0xC0) != 0x80 && seen++ == count) return text.substr(0, i);
  }
  return text;
}

std::string DigitsOf(uint64_t value, int base, bool upper) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, base);
  std::string digits(buffer, result.ptr);
  if (upper) std::transform(digits.begin(), digits.end(), digits.begin(), ::toupper);
  return digits;
}

// Raises the number of digits to the precision with leading zeros.
std::string WithMinimumDigits(std::string digits, const Spec& spec) {
  const int minimum = spec.precision.value_or(0);
  if (static_cast<int>(digits.size()) < minimum) {
    digits.insert(0, static_cast<size_t>(minimum) - digits.size(), '0');
  }
  return digits;
}

std::string ToChars(double value, std::chars_format form, int precision) {
  // Large enough for the widest text asked for here: up to 309 integer digits of a double, plus
  // sign, point and at most 22 decimals from GeneralText.
  char buffer[512];
  auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, form, precision);
  return std::string(buffer, result.ptr);
}

// Drops the sign of a text such as "-0.00", whose digits are all zero.
std::string WithoutNegativeZero(std::string text) {
  if (!text.empty() && text[0] == '-' &&
      text.find_first_of("123456789") == std::string::npos) {
    text.erase(0, 1);
  }
  return text;
}

std::string FixedText(double value, int decimals) {
  return WithoutNegativeZero(ToChars(value, std::chars_format::fixed, decimals));
}

// Splits a scientific text "m.mmme+xx" into mantissa and exponent.
std::pair<std::string, int> SplitScientific(const std::string& text) {
  const size_t e = text.find('e');
  // The exponent follows the 'e' with its sign, so "1.235e+03" yields mantissa "1.235" and
  // exponent 3.
  return {text.substr(0, e), std::atoi(text.c_str() + e + 1)};
}

std::string ExponentText(int exponent, bool withPlus, int minDigits) {
  std::string digits = std::to_string(std::abs(exponent));
  // ScientificText asks for 3 digits and a plus sign, giving "E+003"; GeneralText gives forms such
  // as "E6" or "E-7".
  if (static_cast<int>(digits.size()) < minDigits) digits.insert(0, minDigits - digits.size(), '0');
  if (exponent < 0) return "E-" + digits;
  return (withPlus ? "E+" : "E") + digits;
}

std::string ScientificText(double value, int digits) {
  auto [mantissa, exponent] =
      SplitScientific(ToChars(value, std::chars_format::scientific, digits - 1));
  return WithoutNegativeZero(mantissa) + ExponentText(exponent, true, 3);
}

std::string StripTrailingZeros(std::string text) {
  // Texts without a point come back unchanged, so the zeros of "100" stay; "1.500" becomes "1.5"
  // and "2.000" becomes "2".
  if (text.find('.') == std::string::npos) return text;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

// Fixed form while the integer digits fit in the precision and the value is
// not below 0.00001, the scientific form otherwise; no trailing zeros.
std::string GeneralText(double value, int digits) {
  if (value == 0.0) return "0";
  // The exponent comes from the rounded scientific text, so rounding decides the form: 999999.7
  // with 6 digits rounds to 1.00000e+06 and comes out as "1E6".
  auto [mantissa, exponent] =
      SplitScientific(ToChars(value, std::chars_format::scientific, digits - 1));
  if (exponent < digits && std::fabs(value) >= 0.00001) {
    // The decimals give the fixed text `digits` significant digits: 1234.5678 with 6 digits has
    // exponent 3, gets 2 decimals and becomes "1234.57".
    return WithoutNegativeZero(StripTrailingZeros(FixedText(value, digits - 1 - exponent)));
  }
  return StripTrailingZeros(mantissa) + ExponentText(exponent, false, 0);
}

std::string WithThousands(std::string text) {
  const size_t start = (!text.empty() && text[0] == '-') ? 1 : 0;
  size_t end = text.find('.');
  if (end == std::string::npos) end = text.size();
  // Inserts from the right so that the insertion points still to come do not move: "-1234567.89"
  // gets commas at 5 and then at 2, giving "-1,234,567.89".
  for (size_t i = end; i > start + 3; i -= 3) text.insert(i - 3, 1, ',');
  return text;
}

std::string MoneyText(double value, int decimals) {
  std::string text = WithThousands(FixedText(value, decimals));
  if (text[0] == '-') return "-$" + text.substr(1);
  return "$" + text;
}

std::string NonFiniteText(double value) {
  if (std::isnan(value)) return "NAN";
  return value < 0 ? "-INF" : "INF";
}

class Formatter {
 public:
  Formatter(std::string_view format, std::span<const FormatArg> args)
      : format_(format), args_(args) {}

  std::string Run() {
    for (pos_ = 0; pos_ < format_.size();) {
      const size_t percent = format_.find('%', pos_);
      // With no '%' left, percent is npos and substr copies the rest of the text.
      out_.append(format_.substr(pos_, percent - pos_));
      if (percent == std::string_view::npos) break;
      pos_ = percent + 1;
      Placeholder();
    }
    return std::move(out_);
  }

 private:
  [[noreturn]] void Fail() const {
    throw EFormatError("Format '" + std::string(format_) +
                       "' invalid or incompatible with argument");
  }

  char Peek(size_t ahead = 0) const {
    return pos_ + ahead < format_.size() ? format_[pos_ + ahead] : '\0';
  }

  const FormatArg& TakeArg() {
    if (next_ >= args_.size()) Fail();
    return args_[next_++];
  }

  int TakeIntArg() {
    const FormatArg& arg = TakeArg();
    if (arg.GetKind() != FormatArg::Kind::Integer) Fail();
    const int64_t value = arg.IsSigned() ? arg.SignedValue() : static_cast<int64_t>(arg.Bits());
    // INT_MIN is refused so that std::abs of a star width cannot overflow; unsigned bits above
    // INT_MAX are refused as well.
    if (value < INT_MIN + 1 || value > INT_MAX || (!arg.IsSigned() && arg.Bits() > INT_MAX)) Fail();
    return static_cast<int>(value);
  }

  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

  int ParseDigits() {
    long long value = 0;
    while (IsDigit(Peek())) {
      value = value * 10 + (Peek() - '0');
      if (value > INT_MAX) Fail();
      ++pos_;
    }
    return static_cast<int>(value);
  }

  // "n:" or "*:" in front of a placeholder moves to argument n.
  void ParseIndex() {
    size_t end = pos_;
    if (Peek() == '*') {
      ++end;
    } else {
      while (end < format_.size() && IsDigit(format_[end])) ++end;
    }
    // Only looks ahead: unless digits or '*' are followed by ':', pos_ stays put and the digits
    // are read again as the width. So "%3:d" selects argument 3, while "%3d" sets a width of 3.
    if (end == pos_ || end >= format_.size() || format_[end] != ':') return;
    const int index = Peek() == '*' ? TakeIntArg() : ParseDigits();
    if (index < 0) Fail();
    // Later placeholders continue from this index. An index past the list raises only when an
    // argument is taken.
    next_ = static_cast<size_t>(index);
    pos_ = end + 1;
  }

  int CheckedFieldSize(int size) const {
    if (size > kMaxFieldSize) Fail();
    return size;
  }

  void ParseWidth(Spec& spec) {
    if (Peek() == '*') {
      ++pos_;
      const int width = TakeIntArg();
      // A negative star width means left alignment with its magnitude, so Format("%*d", -5, 42)
      // gives "42   ".
      spec.left = spec.left || width < 0;
      spec.width = CheckedFieldSize(std::abs(width));
    } else {
      spec.width = CheckedFieldSize(ParseDigits());
    }
  }

  void ParsePrecision(Spec& spec) {
    if (Peek() != '.') return;
    ++pos_;
    if (Peek() == '*') {
      ++pos_;
      const int precision = TakeIntArg();
      if (precision >= 0) spec.precision = CheckedFieldSize(precision);
    } else {
      spec.precision = CheckedFieldSize(ParseDigits());
    }
  }

  Spec ParseSpec() {
    Spec spec;
    ParseIndex();
    // Takes '-' and '0' in any order and number, so the width that follows never starts with 0.
    for (; Peek() == '-' || Peek() == '0'; ++pos_) {
      (Peek() == '-' ? spec.left : spec.zero) = true;
    }
    ParseWidth(spec);
    ParsePrecision(spec);
    // A lone '%' at the very end of the text reaches here and raises.
    if (pos_ >= format_.size()) Fail();
    spec.type = format_[pos_++];
    return spec;
  }

  void Placeholder() {
    if (Peek() == '%') {
      out_ += '%';
      ++pos_;
      return;
    }
    const Spec spec = ParseSpec();
    // Money texts start with a currency sign and are never zero-padded.
    const bool numeric = std::string_view("dDuUxXeEfFgGnN").find(spec.type) != std::string_view::npos;
    Pad(Convert(spec), spec, numeric);
  }

  std::string Convert(const Spec& spec) {
    switch (spec.type) {
      case 'd': case 'D': return Decimal(spec);
      case 'u': case 'U': return Unsigned(spec);
      case 'x': case 'X': return Hexadecimal(spec);
      case 'e': case 'E': case 'f': case 'F': case 'g': case 'G':
      case 'n': case 'N': case 'm': case 'M': return Floating(spec);
      case 'p': case 'P': return PointerText();
      case 's': case 'S': return String(spec);
      case 'c': case 'C': return Character();
      default: Fail();
    }
  }

  const FormatArg& IntegerArg() {
    const FormatArg& arg = TakeArg();
    if (arg.GetKind() != FormatArg::Kind::Integer) Fail();
    return arg;
  }

  std::string Decimal(const Spec& spec) {
    const FormatArg& arg = IntegerArg();
    if (!arg.IsSigned() || arg.SignedValue() >= 0) {
      return WithMinimumDigits(DigitsOf(arg.Bits(), 10, false), spec);
    }
    // Negated in unsigned arithmetic, so the smallest 64-bit value gives the magnitude
    // 9223372036854775808, which fits.
    const uint64_t magnitude = uint64_t{0} - static_cast<uint64_t>(arg.SignedValue());
    return "-" + WithMinimumDigits(DigitsOf(magnitude, 10, false), spec);
  }

  std::string Unsigned(const Spec& spec) {
    // Bits are truncated to the argument's own width, so with a 4-byte int Format("%u", -1) gives
    // 4294967295 and "%x" gives ffffffff.
    return WithMinimumDigits(DigitsOf(IntegerArg().Bits(), 10, false), spec);
  }

  std::string Hexadecimal(const Spec& spec) {
    return WithMinimumDigits(DigitsOf(IntegerArg().Bits(), 16, spec.type == 'X'), spec);
  }

  std::string Floating(const Spec& spec) {
    const FormatArg& arg = TakeArg();
    if (arg.GetKind() != FormatArg::Kind::Float) Fail();
    const double value = arg.Real();
    // NAN and INF ignore the precision. Because they contain no digit, they are padded with spaces
    // even under '0'.
    if (!std::isfinite(value)) return NonFiniteText(value);
    const char type = static_cast<char>(::tolower(spec.type));
    if (type == 'e' || type == 'g') {
      // The default 15 and any given precision are clamped to 1..18, so "%.0e" still shows one
      // digit.
      const int digits = std::clamp(spec.precision.value_or(15), 1, kMaxFloatDigits);
      return type == 'e' ? ScientificText(value, digits) : GeneralText(value, digits);
    }
    const int decimals = std::min(spec.precision.value_or(2), kMaxFloatDigits);
    if (type == 'n') return WithThousands(FixedText(value, decimals));
    if (type == 'm') return MoneyText(value, decimals);
    return FixedText(value, decimals);
  }

  std::string PointerText() {
    const FormatArg& arg = TakeArg();
    if (arg.GetKind() != FormatArg::Kind::Pointer) Fail();
    std::string digits = DigitsOf(reinterpret_cast<uintptr_t>(arg.Pointer()), 16, true);
    // Left-padded with zeros to two digits per pointer byte, which is 16 digits on a 64-bit build;
    // a null pointer gives all zeros.
    return std::string(sizeof(void*) * 2 - digits.size(), '0') + digits;
  }

  std::string String(const Spec& spec) {
    const FormatArg& arg = TakeArg();
    std::string_view text;
    // Read before the kind test so that `c` outlives the view built on its address below.
    const char c = arg.Character();
    if (arg.GetKind() == FormatArg::Kind::String) {
      text = arg.Text();
    } else if (arg.GetKind() == FormatArg::Kind::Char) {
      text = std::string_view(&c, 1);
    } else {
      Fail();
    }
    // The precision counts UTF-8 characters, so "%.0s" gives an empty string.
    return std::string(spec.precision ? Utf8Prefix(text, *spec.precision) : text);
  }

  std::string Character() {
    const FormatArg& arg = TakeArg();
    if (arg.GetKind() == FormatArg::Kind::Char) return std::string(1, arg.Character());
    Fail();
  }

  // Fits the converted text into the width: spaces on the left (or on the
  // right with "-"), or zeros after the sign for a number with "0".
  void Pad(std::string text, const Spec& spec, bool numeric) {
    const size_t length = Utf8Length(text);
    const size_t width = static_cast<size_t>(spec.width);
    if (length >= width) {
      out_ += text;
    } else if (spec.left) {
      out_ += text;
      out_.append(width - length, ' ');
    } else if (spec.zero && numeric && text.find_first_of("0123456789") != std::string::npos) {
      const size_t sign = text[0] == '-' ? 1 : 0;
      text.insert(sign, width - length, '0');
      out_ += text;
    } else {
      out_.append(width - length, ' ');
      out_ += text;
    }
  }

  std::string_view format_;
  std::span<const FormatArg> args_;
  size_t pos_ = 0;
  // Index of the argument the next placeholder takes; ParseIndex may move it either way.
  size_t next_ = 0;
  std::string out_;
};

}  // namespace

std::string FormatV(std::string_view format, std::span<const FormatArg> args) {
  // Builds a fresh Formatter for each call, so no state carries over between calls.
  return Formatter(format, args).Run();
}

}  // namespace platform
