#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// One argument of Format. It refers to the caller's value (strings are not
// copied), so it lives only as long as the call that formats it.
class FormatArg {
 public:
  enum class Kind { Integer, Float, String, Char, Pointer };

  // Implicit on purpose: Format builds its arguments from plain values.
  FormatArg(int value) : FormatArg(static_cast<long long>(value), sizeof(value)) {}
  FormatArg(long value) : FormatArg(static_cast<long long>(value), sizeof(value)) {}
  FormatArg(long long value) : FormatArg(value, sizeof(value)) {}
  FormatArg(unsigned value) : FormatArg(static_cast<unsigned long long>(value), sizeof(value)) {}
  FormatArg(unsigned long value)
      : FormatArg(static_cast<unsigned long long>(value), sizeof(value)) {}
  FormatArg(unsigned long long value) : FormatArg(value, sizeof(value)) {}
  FormatArg(double value) : kind_(Kind::Float), real_(value) {}
  FormatArg(char value) : kind_(Kind::Char), char_(value) {}
  FormatArg(const char* value) : kind_(Kind::String), text_(value ? value : "") {}
  FormatArg(const std::string& value) : kind_(Kind::String), text_(value) {}
  FormatArg(std::string_view value) : kind_(Kind::String), text_(value) {}
  FormatArg(const void* value) : kind_(Kind::Pointer), pointer_(value) {}

  Kind GetKind() const noexcept { return kind_; }
  bool IsSigned() const noexcept { return signed_; }
  // The integer's two's-complement bits, truncated to its own width.
  uint64_t Bits() const noexcept { return bits_; }
  // The integer as a signed value; only meaningful when IsSigned().
  int64_t SignedValue() const noexcept;
  // Width of the integer in bytes (4 or 8), which %u and %x honour.
  unsigned ByteWidth() const noexcept { return bytes_; }
  double Real() const noexcept { return real_; }
  std::string_view Text() const noexcept { return text_; }
  char Character() const noexcept { return char_; }
  const void* Pointer() const noexcept { return pointer_; }

 private:
  FormatArg(long long value, unsigned bytes);
  FormatArg(unsigned long long value, unsigned bytes);

  Kind kind_;
  bool signed_ = false;
  unsigned bytes_ = 0;
  uint64_t bits_ = 0;
  double real_ = 0.0;
  char char_ = '\0';
  std::string_view text_;
  const void* pointer_ = nullptr;
};

// The run time's Format. A placeholder is
//   "%" [index ":"] ["-"] ["0"] [width] ["." precision] type
// where index, width and precision are decimal numbers or "*" (taken from the
// next argument, which must be an integer). An index selects the argument for
// this placeholder; the following ones continue after it. "-" aligns left
// within the width, "0" pads numbers with zeros after the sign. Types (letter
// case does not matter, except that %x gives lower-case and %X upper-case
// hexadecimal digits):
//   d  signed integer; the precision is the minimum number of digits
//   u  unsigned integer (a negative value is read in its own width)
//   x  hexadecimal integer; the precision is the minimum number of digits
//   f  fixed point, precision decimals (default 2)
//   e  scientific "d.dddE+ddd", precision significant digits (default 15)
//   g  shortest of fixed and scientific, precision significant digits (default 15)
//   n  as f, with "," between thousands
//   m  money: "$" and the n form, precision decimals (default 2)
//   p  pointer as 16 upper-case hexadecimal digits
//   s  string (or character); the precision is the maximum number of characters
//   c  character
//   %% a percent sign
// Widths and precisions of strings count UTF-8 characters, not bytes.
// A width or precision above 65536 raises EFormatError, so that a format text
// from outside cannot ask for a field of any size.
// A placeholder with no argument left, an argument of the wrong kind or an
// unknown type raises EFormatError. Surplus arguments are ignored.
std::string FormatV(std::string_view format, std::span<const FormatArg> args);

template <typename... Args>
std::string Format(std::string_view format, const Args&... args) {
  const std::array<FormatArg, sizeof...(Args)> list{FormatArg(args)...};
  return FormatV(format, list);
}

}  // namespace platform
