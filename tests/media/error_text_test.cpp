/*
 * Pins the text that ErrorText and ErrorMessage give for library error codes. ErrorText puts the
 * given prefix, a colon and a space before the message, and ErrorMessage maps a code to fixed
 * wording. The tables cover the library's own tagged codes, negated error numbers including those
 * the list skips, and large negative socket codes. A socket code takes the message of its matching
 * error number where there is one, and otherwise its own name or the generic "Error number N
 * occurred" wording.
 */
#include "media/ffmpeg/error_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>

extern "C" {
#include <libavutil/error.h>
}

namespace media {
namespace {

// An empty prefix still keeps the separator, so the text starts with a colon; -32 has no message
// here, so the generic wording carries its value.
TEST(ErrorTextTest, PrefixesTheMessageWithTheGivenText) {
  EXPECT_EQ(ErrorText("a.avi", AVERROR(ENOENT)), "a.avi: No such file or directory");
  EXPECT_EQ(ErrorText("a.avi", -32), "a.avi: Error number -32 occurred");
  EXPECT_EQ(ErrorText("", AVERROR_EOF), ": End of file");
}

TEST(ErrorTextTest, MessagesOfTheLibrariesOwnCodes) {
  const struct {
    int code;
    const char* message;
  } kCases[] = {
      {AVERROR_MUXER_NOT_FOUND, "Muxer not found"},
      {AVERROR_OPTION_NOT_FOUND, "Option not found"},
      {AVERROR_EXIT, "Immediate exit requested"},
      {AVERROR_STREAM_NOT_FOUND, "Stream not found"},
      {AVERROR_PROTOCOL_NOT_FOUND, "Protocol not found"},
      {AVERROR_DEMUXER_NOT_FOUND, "Demuxer not found"},
      {AVERROR_FILTER_NOT_FOUND, "Filter not found"},
      {AVERROR_BSF_NOT_FOUND, "Bitstream filter not found"},
      {AVERROR_PATCHWELCOME, "Not yet implemented in FFmpeg, patches welcome"},
      {AVERROR_ENCODER_NOT_FOUND, "Encoder not found"},
      {AVERROR_DECODER_NOT_FOUND, "Decoder not found"},
      {AVERROR_INVALIDDATA, "Invalid data found when processing input"},
      {AVERROR_EOF, "End of file"},
  };
  // Streaming the code makes a failing case name the code it was checking.
  for (const auto& c : kCases) EXPECT_EQ(ErrorMessage(c.code), c.message) << c.code;
}

// Only listed negative numbers map to a message: -33, -41, -42, -58 and -132 fall into gaps, and
// 0, 5 and INT_MIN lie outside the list, so each prints its own value, INT_MIN in full.
TEST(ErrorTextTest, MessagesOfErrorNumbersAndTheGapsInTheirList) {
  const struct {
    int code;
    const char* message;
  } kCases[] = {
      {-1, "Operation not permitted"},
      {AVERROR(EAGAIN), "Resource temporarily unavailable / Try again"},
      {AVERROR(ENOMEM), "Not enough space / Out of memory"},
      {AVERROR(EINVAL), "Invalid argument / Invalid data found when processing input"},
      {-31, "Too many links"},
      {-33, "Error number -33 occurred"},
      {-34, "Math result not representable"},
      {-41, "Error number -41 occurred"},
      {-42, "Error number -42 occurred"},
      {-43, "Identifier removed"},
      {-58, "Error number -58 occurred"},
      {-59, "Bad font file format"},
      {-81, ".lib section in a.out corrupted"},
      {-109, "Too many references: cannot splice"},
      {-131, "State not recoverable"},
      {-132, "Error number -132 occurred"},
      {0, "Error number 0 occurred"},
      {5, "Error number 5 occurred"},
      {INT_MIN, "Error number -2147483648 occurred"},
  };
  for (const auto& c : kCases) EXPECT_EQ(ErrorMessage(c.code), c.message) << c.code;
}

// Socket codes whose offset lines up with an error number reuse that number's message, as the two
// marked runs show. Codes without a counterpart print their symbolic name, and -10072 and -11005
// fall through to the generic wording.
TEST(ErrorTextTest, SocketCodesTakeTheMessageOfTheirErrorNumberOrTheirName) {
  const struct {
    int code;
    const char* message;
  } kCases[] = {
      {-10004, "Interrupted function call"},
      {-10024, "Too many open files"},
      {-10035, "WSAEWOULDBLOCK"},
      {-10036, "Operation now in progress"},
      {-10037, "Operation already in progress"},
      {-10038, "Socket operation on non-socket"},   // first of the run -10038..-10050 = -88..-100
      {-10050, "Network is down"},                  // last of that run
      {-10051, "Network is unreachable"},           // first of the run -10051..-10061 = -101..-111
      {-10061, "Connection refused"},               // last of that run
      {-10062, "Too many symbolic links encountered"},
      {-10067, "WSAEPROCLIM"},
      {-10071, "Object is remote"},
      {-10072, "Error number -10072 occurred"},
      {-10112, "WSAEREFUSED"},
      {-11001, "WSAHOST_NOT_FOUND"},
      {-11004, "WSANO_DATA"},
      {-11005, "Error number -11005 occurred"},
  };
  // Each case is checked on its own, so one wrong entry does not hide the rest.
  for (const auto& c : kCases) EXPECT_EQ(ErrorMessage(c.code), c.message) << c.code;
}

}  // namespace
}  // namespace media
