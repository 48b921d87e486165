/*
 * Checks the text-to-number functions in their three forms: StrTo… raises EConvertError with a
 * fixed message, StrTo…Def returns the given default, and TryStrTo… returns false and leaves its
 * output untouched. Parameterised suites run each valid or invalid text through several forms, so
 * the forms must agree on what they accept. A few plain tests cover the 64-bit limits, IntToStr,
 * and the trimming and case helpers.
 */
#include "platform/str_convert.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "platform/exceptions.h"

namespace platform {
namespace {

struct IntCase {
  const char* text;
  int64_t value;
};

class ValidInt32 : public testing::TestWithParam<IntCase> {};

TEST_P(ValidInt32, Converts) {
  const IntCase& c = GetParam();
  EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
  EXPECT_EQ(StrToIntDef(c.text, -99), c.value) << c.text;
  // Starting at -99 means a TryStrToInt that returned true without writing out would fail the next
  // check.
  int out = -99;
  EXPECT_TRUE(TryStrToInt(c.text, out));
  EXPECT_EQ(out, c.value);
}

INSTANTIATE_TEST_SUITE_P(
    StrToInt, ValidInt32,
    testing::Values(IntCase{"0", 0}, IntCase{"42", 42}, IntCase{"+7", 7}, IntCase{"-7", -7},
                    IntCase{" 12", 12}, IntCase{"12 ", 12}, IntCase{"\t-3\t", -3},
                    IntCase{"$1F", 31}, IntCase{"$1f", 31}, IntCase{"0x1F", 31},
                    IntCase{"0X1f", 31}, IntCase{"-$10", -16}, IntCase{"007", 7},
                    IntCase{"2147483647", 2147483647},
                    IntCase{"-2147483648", std::numeric_limits<int>::min()},
                    IntCase{"$7FFFFFFF", 2147483647}));

class InvalidInt32 : public testing::TestWithParam<const char*> {};

TEST_P(InvalidInt32, RaisesWithTheRunTimesText) {
  const std::string text = GetParam();
  try {
    StrToInt(text);
    ADD_FAILURE() << "accepted '" << text << "'";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'" + text + "' is not a valid integer value");
  }
  EXPECT_EQ(StrToIntDef(text, -99), -99);
  // Starting at 5 means any write by the failed conversion would show.
  int out = 5;
  EXPECT_FALSE(TryStrToInt(text, out));
  EXPECT_EQ(out, 5) << "a failed conversion must leave the output alone";
}

// Blanks inside the number, a sign after a prefix, a second sign, decimals and exponents are
// refused. So is anything past the int range, including '$80000000', which is not read as a
// negative bit pattern.
INSTANTIATE_TEST_SUITE_P(
    StrToInt, InvalidInt32,
    testing::Values("12a", "", "abc", " ", "-", "+", "$", "0x", "1 2", "- 1", "1.5", "1e3",
                    "2147483648", "-2147483649", "$80000000", "$FFFFFFFF", "99999999999999999999",
                    "0x-1", "++1", "12k"));

TEST(StrToInt64Test, CoversTheWholeRangeAndNoMore) {
  EXPECT_EQ(StrToInt64("9223372036854775807"), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(StrToInt64("-9223372036854775808"), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(StrToInt64("$7FFFFFFFFFFFFFFF"), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(StrToInt64(" 5000000"), 5000000);
  EXPECT_EQ(StrToInt64("2147483648"), 2147483648LL);
  // One past either end raises instead of wrapping around.
  EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
  EXPECT_THROW(StrToInt64("-9223372036854775809"), EConvertError);
  EXPECT_EQ(StrToInt64Def("5000000x", -1), -1);
  int64_t out = 0;
  EXPECT_TRUE(TryStrToInt64("-$FF", out));
  EXPECT_EQ(out, -255);
}

TEST(IntToStrTest, WritesDecimal) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(-17), "-17");
  EXPECT_EQ(IntToStr(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
}

struct FloatCase {
  const char* text;
  double value;
};

class ValidFloat : public testing::TestWithParam<FloatCase> {};

TEST_P(ValidFloat, Converts) {
  const FloatCase& c = GetParam();
  EXPECT_DOUBLE_EQ(StrToFloat(c.text), c.value) << c.text;
  double out = -99;
  EXPECT_TRUE(TryStrToFloat(c.text, out));
  EXPECT_DOUBLE_EQ(out, c.value);
}

// Exponents, a missing digit before or after the point, and a value that underflows to 0.0 are all
// accepted.
INSTANTIATE_TEST_SUITE_P(
    StrToFloat, ValidFloat,
    testing::Values(FloatCase{"1.5", 1.5}, FloatCase{" -2.25 ", -2.25}, FloatCase{"+3", 3.0},
                    FloatCase{"1e3", 1000.0}, FloatCase{"1E-2", 0.01}, FloatCase{".5", 0.5},
                    FloatCase{"5.", 5.0}, FloatCase{"29.97", 29.97},
                    FloatCase{"-1.25e+2", -125.0}, FloatCase{"1e-999", 0.0}));

class InvalidFloat : public testing::TestWithParam<const char*> {};

TEST_P(InvalidFloat, RaisesWithTheRunTimesText) {
  const std::string text = GetParam();
  try {
    StrToFloat(text);
    ADD_FAILURE() << "accepted '" << text << "'";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'" + text + "' is not a valid floating point value");
  }
  EXPECT_DOUBLE_EQ(StrToFloatDef(text, 7.5), 7.5);
}

// Infinity and NaN texts, hexadecimal, a comma as decimal point and exponents that overflow are
// refused. Underflow, as in '1e-999' above, is not refused.
INSTANTIATE_TEST_SUITE_P(StrToFloat, InvalidFloat,
                         testing::Values("", "abc", ".", "1.2.3", "1e", "e5", "1,5", "inf",
                                         "nan", "0x10", "1e999", "-1e400", "1.5x", "--1"));

TEST(TextHelpersTest, TrimAndCase) {
  EXPECT_EQ(Trim(" \t\r\n a b \r\n"), "a b");
  // Trim removes control characters at both ends, not only blanks.
  EXPECT_EQ(Trim("\x01x\x1f"), "x");
  EXPECT_EQ(Trim("   "), "");
  // LowerCase changes only ASCII letters, so the non-ASCII letter stays as written.
  EXPECT_EQ(LowerCase("VCodec-ÄB"), "vcodec-Äb");
  EXPECT_EQ(UpperCase("newvideo1"), "NEWVIDEO1");
  EXPECT_TRUE(SameText("TimeStart", "TIMESTART"));
  // SameText ignores case only; a trailing blank makes the texts differ.
  EXPECT_FALSE(SameText("TimeStart", "TimeStart "));
  EXPECT_FALSE(SameText("a", "b"));
}

}  // namespace
}  // namespace platform
