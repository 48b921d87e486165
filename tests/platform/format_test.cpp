/*
 * Tests FormatV and its variadic wrapper Format against tables of format strings with their
 * arguments and expected text. The tables cover integer, float, string, pointer and indexed
 * placeholders with flags, width, precision and widths taken from arguments. Bad formats, wrong
 * argument types and fields wider than 65536 characters must raise EFormatError with a message
 * that quotes the format.
 */
#include "platform/format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "platform/exceptions.h"

namespace platform {
namespace {

struct FormatCase {
  const char* format;
  // Brace lists build each FormatArg from ints, long longs, doubles, chars or strings, so the
  // tables can mix types.
  std::vector<FormatArg> args;
  const char* expected;
};

class FormatCases : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatCases, GivesTheRunTimesText) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(FormatV(c.format, c.args), c.expected) << "format: " << c.format;
}

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// %.Nd pads with zeros after the sign (-5 gives -05); a negative width from an argument
// left-aligns like the - flag ({-4, 7} gives "7   |"); %u and %x show a negative int as 32 bits
// (-1 gives 4294967295) and a long long as 64 bits; arguments beyond the placeholders are ignored.
INSTANTIATE_TEST_SUITE_P(
    Integers, FormatCases,
    testing::Values(
        FormatCase{"100%%", {}, "100%"},
        FormatCase{"%d%%", {50}, "50%"},
        FormatCase{"%.2d", {5}, "05"},
        FormatCase{"%.3d", {7}, "007"},
        FormatCase{"%.2d", {-5}, "-05"},
        FormatCase{"%.2d", {123}, "123"},
        FormatCase{"%.2d:%.2d:%.2d.%.3d", {1, 2, 3, 456}, "01:02:03.456"},
        FormatCase{"%.2d:%.2d:%.2d.%.3d", {100, 0, 9, 5}, "100:00:09.005"},
        FormatCase{"[%5d]", {42}, "[   42]"},
        FormatCase{"[%-5d|", {42}, "[42   |"},
        FormatCase{"[%2d]", {12345}, "[12345]"},
        FormatCase{"%*d", {5, 42}, "   42"},
        FormatCase{"%-*d|", {4, 7}, "7   |"},
        FormatCase{"%*d|", {-4, 7}, "7   |"},
        FormatCase{"%05d", {-42}, "-0042"},
        FormatCase{"time=%02d:%02d", {3, 7}, "time=03:07"},
        FormatCase{"%d", {INT_MIN}, "-2147483648"},
        FormatCase{"%d", {std::numeric_limits<long long>::min()}, "-9223372036854775808"},
        FormatCase{"%d", {std::numeric_limits<unsigned long long>::max()}, "18446744073709551615"},
        FormatCase{"%u", {-1}, "4294967295"},
        FormatCase{"%u", {-1LL}, "18446744073709551615"},
        FormatCase{"%x", {255}, "ff"},
        FormatCase{"%X", {255}, "FF"},
        FormatCase{"%.4X", {255}, "00FF"},
        FormatCase{"0x%04x", {0x1f}, "0x001f"},
        FormatCase{"%x", {-1}, "ffffffff"},
        FormatCase{"flags=0x%X", {0x8000u}, "flags=0x8000"},
        FormatCase{"%d %d", {1, 2, 3}, "1 2"},
        FormatCase{"", {1}, ""}));

// Plain %f gives two decimals (3.14159 gives 3.14); -0.001 rounds to 0.00 without a sign; %e
// writes 15 significant digits and a signed three-digit exponent; %g drops trailing zeros and the
// exponent's padding (1e20 gives 1E20); %n groups thousands with commas; %m puts the sign before
// the $.
INSTANTIATE_TEST_SUITE_P(
    Floats, FormatCases,
    testing::Values(
        FormatCase{"%2.1f", {3.14159}, "3.1"},
        FormatCase{"q=%3.1f ", {2.0}, "q=2.0 "},
        FormatCase{"%6.2f", {-1.5}, " -1.50"},
        FormatCase{"%f", {3.14159}, "3.14"},
        FormatCase{"%.2f", {-0.001}, "0.00"},
        FormatCase{"%.2f KB", {1025.0 / 1024.0}, "1.00 KB"},
        FormatCase{"%8.0fkB", {1536.0}, "    1536kB"},
        FormatCase{"%07.2f", {-3.5}, "-003.50"},
        FormatCase{"%e", {1234.5}, "1.23450000000000E+003"},
        FormatCase{"%.3e", {-0.000123}, "-1.23E-004"},
        FormatCase{"%g", {0.5}, "0.5"},
        FormatCase{"%g", {123456.0}, "123456"},
        FormatCase{"%g", {1e20}, "1E20"},
        FormatCase{"%g", {0.000001}, "1E-6"},
        FormatCase{"%.3g", {1234.0}, "1.23E3"},
        FormatCase{"%n", {1234567.891}, "1,234,567.89"},
        FormatCase{"%.0n", {-999.0}, "-999"},
        FormatCase{"%.0n", {-1000.0}, "-1,000"},
        FormatCase{"%m", {1234.5}, "$1,234.50"},
        FormatCase{"%m", {-5.0}, "-$5.00"},
        FormatCase{"%f|%e|%g", {kNan, kInf, -kInf}, "NAN|INF|-INF"}));

// Width and precision count characters rather than bytes: the 6-byte 日本 fills 2 of 5 places, and
// %.1s keeps 日. %1:s picks argument 1 and a later plain %s goes on from there, so {"a", "b", "c"}
// gives "b c"; a char prints through %s, and a null string prints nothing.
INSTANTIATE_TEST_SUITE_P(
    Strings, FormatCases,
    testing::Values(
        FormatCase{"Video %s", {"X"}, "Video X"},
        FormatCase{"%s(%s)", {"h264", "H.264 / AVC"}, "h264(H.264 / AVC)"},
        FormatCase{"[%5s]", {"日本"}, "[   日本]"},
        FormatCase{"[%-4s]", {"é"}, "[é   ]"},
        FormatCase{"%.1s|", {"日本"}, "日|"},
        FormatCase{"%.2s", {"abcdef"}, "ab"},
        FormatCase{"%1:s %0:s", {"a", "b"}, "b a"},
        FormatCase{"%1:s %s", {"a", "b", "c"}, "b c"},
        FormatCase{"%0:s-%0:s", {"x"}, "x-x"},
        FormatCase{"%s%s%s%s / 0x%04X", {'m', 'p', '4', 'v', 0x7634706d}, "mp4v / 0x7634706D"},
        FormatCase{"%c:%2.2f ", {'Y', 41.5}, "Y:41.50 "},
        FormatCase{"%s", {static_cast<const char*>(nullptr)}, ""}));

// std::string, string_view, long, int64_t and size_t arguments are taken as well.
TEST(FormatTest, VariadicFormBuildsItsArguments) {
  const std::string name = "a.avi";
  EXPECT_EQ(Format("%s: %s", name, std::string_view("No such file")), "a.avi: No such file");
  EXPECT_EQ(Format("#%d.%d (%s)", 0, 1L, "copy"), "#0.1 (copy)");
  EXPECT_EQ(Format("no arguments"), "no arguments");
  EXPECT_EQ(Format("%d %u", static_cast<int64_t>(-3), static_cast<size_t>(7)), "-3 7");
}

// Always 16 upper-case digits whatever the value, so a null pointer gives sixteen zeros.
TEST(FormatTest, PointerIsSixteenUpperCaseHexDigits) {
  int value = 0;
  const std::string text = Format("%p", static_cast<const void*>(&value));
  ASSERT_EQ(text.size(), 16u);
  EXPECT_EQ(text.find_first_not_of("0123456789ABCDEF"), std::string::npos) << text;
  EXPECT_EQ(std::strtoull(text.c_str(), nullptr, 16), reinterpret_cast<uintptr_t>(&value));
  EXPECT_EQ(Format("[%s @ %p]", "demuxer", static_cast<const void*>(nullptr)),
            "[demuxer @ 0000000000000000]");
}

struct BadFormat {
  const char* format;
  std::vector<FormatArg> args;
};

class BadFormats : public testing::TestWithParam<BadFormat> {};

TEST_P(BadFormats, RaiseFormatError) {
  const BadFormat& c = GetParam();
  try {
    FormatV(c.format, c.args);
    ADD_FAILURE() << "no error for " << c.format;
  } catch (const EFormatError& e) {
    // The message quotes the format text in every case.
    EXPECT_EQ(e.Message(), "Format '" + std::string(c.format) +
                               "' invalid or incompatible with argument");
  }
}

INSTANTIATE_TEST_SUITE_P(
    AllKinds, BadFormats,
    testing::Values(
        BadFormat{"%s %s", {"one"}},          // more placeholders than arguments
        BadFormat{"%s", {}},                  // none at all
        BadFormat{"%q", {1}},                 // unknown placeholder
        BadFormat{"%d", {"text"}},            // integer placeholder, string argument
        BadFormat{"%s", {5}},                 // string placeholder, integer argument
        BadFormat{"%f", {5}},                 // float placeholder, integer argument
        BadFormat{"%d", {1.5}},               // integer placeholder, float argument
        BadFormat{"%x", {"ff"}},
        BadFormat{"%p", {5}},
        BadFormat{"%c", {"ab"}},
        BadFormat{"%*d", {"5", 1}},           // width from a non-integer
        BadFormat{"%2:s", {"a", "b"}},        // index past the arguments
        BadFormat{"50%", {}},                 // text ends inside a placeholder
        BadFormat{"%5.", {1}},
        BadFormat{"%99999999999d", {1}},      // width beyond any int
        // Fields beyond 65536 characters, which would take memory without bound.
        BadFormat{"%65537d", {1}},
        BadFormat{"%2147483647s", {"a"}},
        BadFormat{"%.65537d", {1}},
        BadFormat{"%.2000000000x", {1}},
        BadFormat{"%*d", {65537, 1}},
        BadFormat{"%*d", {-65537, 1}},
        BadFormat{"%.*s", {65537, "a"}}));

// The limit is inclusive: 65536 places pass, 65537 fail, and a width of -65536 from an argument
// left-aligns within it.
TEST(FormatTest, FieldsUpTo65536CharactersAreAllowed) {
  EXPECT_EQ(Format("%65536d", 7), std::string(65535, ' ') + "7");
  EXPECT_EQ(Format("%.65536u", 7u), std::string(65535, '0') + "7");
  EXPECT_EQ(Format("%-*s|", -65536, "a"), "a" + std::string(65535, ' ') + "|");
}

// The thrown error can be caught as EConvertError and as Exception.
TEST(FormatTest, FormatErrorIsAConvertErrorAndAnException) {
  EXPECT_THROW(Format("%d", "x"), EConvertError);
  EXPECT_THROW(Format("%d", "x"), Exception);
}

}  // namespace
}  // namespace platform
