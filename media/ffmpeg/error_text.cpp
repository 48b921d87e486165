/*
 * Turns an integer error code from the media libraries into English text by lookup in fixed tables
 * compiled into the program, without calling any loaded library. ErrorMessage tries the libraries'
 * tagged codes first. For a negative code it then negates it and checks whether the result falls
 * in a Windows Sockets run that maps onto an error number. Next it looks in the error-number
 * table, then the socket-name table, and otherwise falls back to a formatted message holding the
 * code. All tables are constexpr arrays searched linearly, and ErrorText only puts a prefix in
 * front of the result.
 */
#include "media/ffmpeg/error_text.h"

#include <algorithm>
#include <array>
#include <climits>
#include <string_view>

extern "C" {
#include <libavutil/error.h>
}

#include "platform/format.h"

namespace media {
namespace {

// One row of a lookup table: a code and its message. The views point at string literals, which
// live for the whole program, so a found row stays valid; callers still copy the text into a
// std::string before returning it.
struct CodeText {
  // Find returns the first row whose code is exactly equal to the one asked for.
  int code;
  // Only ever turned into a std::string through its length here, never handed on as a C string.
  std::string_view text;
};

// The media libraries' own codes, made of negated four-character tags.
constexpr std::array kTaggedCodes{
    CodeText{AVERROR_MUXER_NOT_FOUND, "Muxer not found"},
    CodeText{AVERROR_OPTION_NOT_FOUND, "Option not found"},
    CodeText{AVERROR_EXIT, "Immediate exit requested"},
    CodeText{AVERROR_STREAM_NOT_FOUND, "Stream not found"},
    CodeText{AVERROR_PROTOCOL_NOT_FOUND, "Protocol not found"},
    CodeText{AVERROR_DEMUXER_NOT_FOUND, "Demuxer not found"},
    CodeText{AVERROR_FILTER_NOT_FOUND, "Filter not found"},
    CodeText{AVERROR_BSF_NOT_FOUND, "Bitstream filter not found"},
    CodeText{AVERROR_PATCHWELCOME, "Not yet implemented in FFmpeg, patches welcome"},
    CodeText{AVERROR_ENCODER_NOT_FOUND, "Encoder not found"},
    CodeText{AVERROR_DECODER_NOT_FOUND, "Decoder not found"},
    CodeText{AVERROR_INVALIDDATA, "Invalid data found when processing input"},
    CodeText{AVERROR_EOF, "End of file"},
};

// Error numbers 1 to 131 of Linux; the numbers left out (32, 33, 41, 42, 58)
// have no message of their own.
constexpr std::array kErrorNumbers{
    CodeText{1, "Operation not permitted"},
    CodeText{2, "No such file or directory"},
    CodeText{3, "No such process"},
    CodeText{4, "Interrupted function call"},
    CodeText{5, "I/O error"},
    CodeText{6, "No such device or address"},
    CodeText{7, "Argument list too long"},
    CodeText{8, "Exec format error"},
    CodeText{9, "Bad file number"},
    CodeText{10, "No child processes"},
    CodeText{11, "Resource temporarily unavailable / Try again"},
    CodeText{12, "Not enough space / Out of memory"},
    CodeText{13, "Permission denied"},
    CodeText{14, "Bad address"},
    CodeText{15, "Block device required"},
    CodeText{16, "Device or resource busy"},
    CodeText{17, "File exists"},
    CodeText{18, "Cross-device link"},
    CodeText{19, "No such device"},
    CodeText{20, "Not a directory"},
    CodeText{21, "Is a directory"},
    CodeText{22, "Invalid argument / Invalid data found when processing input"},
    CodeText{23, "Too many open files in system / File table overflow"},
    CodeText{24, "Too many open files"},
    CodeText{25, "Inappropriate I/O control operation / Not a typewriter"},
    CodeText{26, "Text file busy"},
    CodeText{27, "File too large"},
    CodeText{28, "No space left on device"},
    CodeText{29, "Illegal seek"},
    CodeText{30, "Read-only file system"},
    CodeText{31, "Too many links"},
    CodeText{34, "Math result not representable"},
    CodeText{35, "Resource deadlock would occur"},
    CodeText{36, "File name too long"},
    CodeText{37, "No record locks available"},
    CodeText{38, "Function not implemented"},
    CodeText{39, "Directory not empty"},
    CodeText{40, "Too many symbolic links encountered"},
    CodeText{43, "Identifier removed"},
    CodeText{44, "Channel number out of range"},
    CodeText{45, "Level 2 not synchronized"},
    CodeText{46, "Level 3 halted"},
    CodeText{47, "Level 3 reset"},
    CodeText{48, "Link number out of range"},
    CodeText{49, "Protocol driver not attached"},
    CodeText{50, "No CSI structure available"},
    CodeText{51, "Level 2 halted"},
    CodeText{52, "Invalid exchange"},
    CodeText{53, "Invalid request descriptor"},
    CodeText{54, "Exchange full"},
    CodeText{55, "No anode"},
    CodeText{56, "Invalid request code"},
    CodeText{57, "Invalid slot"},
    CodeText{59, "Bad font file format"},
    CodeText{60, "Device not a stream"},
    CodeText{61, "No data available"},
    CodeText{62, "Timer expired"},
    CodeText{63, "Out of streams resources"},
    CodeText{64, "Machine is not on the network"},
    CodeText{65, "Package not installed"},
    CodeText{66, "Object is remote"},
    CodeText{67, "Link has been severed"},
    CodeText{68, "Advertise error"},
    CodeText{69, "Srmount error"},
    CodeText{70, "Communication error on send"},
    CodeText{71, "Protocol error"},
    CodeText{72, "Multihop attempted"},
    CodeText{73, "RFS specific error"},
    CodeText{74, "Not a data message"},
    CodeText{75, "Value too large for defined data type"},
    CodeText{76, "Name not unique on network"},
    CodeText{77, "File descriptor in bad state"},
    CodeText{78, "Remote address changed"},
    CodeText{79, "Can not access a needed shared library"},
    CodeText{80, "Accessing a corrupted shared library"},
    CodeText{81, ".lib section in a.out corrupted"},
    CodeText{82, "Attempting to link in too many shared libraries"},
    CodeText{83, "Cannot exec a shared library directly"},
    CodeText{84, "Illegal byte sequence"},
    CodeText{85, "Interrupted system call should be restarted"},
    CodeText{86, "Streams pipe error"},
    CodeText{87, "Too many users"},
    CodeText{88, "Socket operation on non-socket"},
    CodeText{89, "Destination address required"},
    CodeText{90, "Message too long"},
    CodeText{91, "Protocol wrong type for socket"},
    CodeText{92, "Protocol not available"},
    CodeText{93, "Protocol not supported"},
    CodeText{94, "Socket type not supported"},
    CodeText{95, "Operation not supported on transport endpoint"},
    CodeText{96, "Protocol family not supported"},
    CodeText{97, "Address family not supported by protocol"},
    CodeText{98, "Address already in use"},
    CodeText{99, "Cannot assign requested address"},
    CodeText{100, "Network is down"},
    CodeText{101, "Network is unreachable"},
    CodeText{102, "Network dropped connection because of reset"},
    CodeText{103, "Software caused connection abort"},
    CodeText{104, "Connection reset by peer"},
    CodeText{105, "No buffer space available"},
    CodeText{106, "Transport endpoint is already connected"},
    CodeText{107, "Transport endpoint is not connected"},
    CodeText{108, "Cannot send after transport endpoint shutdown"},
    CodeText{109, "Too many references: cannot splice"},
    CodeText{110, "Connection timed out"},
    CodeText{111, "Connection refused"},
    CodeText{112, "Host is down"},
    CodeText{113, "No route to host"},
    CodeText{114, "Operation already in progress"},
    CodeText{115, "Operation now in progress"},
    CodeText{116, "Stale NFS file handle"},
    CodeText{117, "Structure needs cleaning"},
    CodeText{118, "Not a XENIX named type file"},
    CodeText{119, "No XENIX semaphores available"},
    CodeText{120, "Is a named type file"},
    CodeText{121, "Remote I/O error"},
    CodeText{122, "Quota exceeded"},
    CodeText{123, "No medium found"},
    CodeText{124, "Wrong medium type"},
    CodeText{125, "Operation Canceled"},
    CodeText{126, "Required key not available"},
    CodeText{127, "Key has expired"},
    CodeText{128, "Key has been revoked"},
    CodeText{129, "Key was rejected by service"},
    CodeText{130, "Owner died"},
    CodeText{131, "State not recoverable"},
};

// Windows Sockets codes that stand for one of the error numbers above.
struct SocketAlias {
  // Inclusive lower bound of the run.
  int first;   // first socket code of a run
  // Inclusive upper bound; equal to first for a run of a single code.
  int last;    // last socket code of the run
  // The mapping inside a run is linear: for the run 10038..10050 with number 88, code 10040 maps
  // to 88 + 2 = 90, "Message too long".
  int number;  // the error number of `first`; the run counts up from it
};
// The runs do not overlap, so at most one run holds a given code. Every number a run can yield (4,
// 9, 13, 14, 22, 24, 36, 39, 40, 66, 87, 88..111, 112..116, 122) has a row in kErrorNumbers, so an
// aliased code always finds a message there.
constexpr std::array kSocketAliases{
    SocketAlias{10004, 10004, 4},     SocketAlias{10009, 10009, 9},     SocketAlias{10013, 10013, 13},
    SocketAlias{10014, 10014, 14},    SocketAlias{10022, 10022, 22},    SocketAlias{10024, 10024, 24},
    SocketAlias{10036, 10036, 115},   SocketAlias{10037, 10037, 114},   SocketAlias{10038, 10050, 88},
    SocketAlias{10051, 10061, 101},   SocketAlias{10062, 10062, 40},    SocketAlias{10063, 10063, 36},
    SocketAlias{10064, 10064, 112},   SocketAlias{10065, 10065, 113},   SocketAlias{10066, 10066, 39},
    SocketAlias{10068, 10068, 87},    SocketAlias{10069, 10069, 122},   SocketAlias{10070, 10070, 116},
    SocketAlias{10071, 10071, 66},
};

// Windows Sockets codes without an error number of their own.
constexpr std::array kSocketNames{
    CodeText{10035, "WSAEWOULDBLOCK"},       CodeText{10067, "WSAEPROCLIM"},
    CodeText{10091, "WSASYSNOTREADY"},       CodeText{10092, "WSAVERNOTSUPPORTED"},
    CodeText{10093, "WSANOTINITIALISED"},    CodeText{10101, "WSAEDISCON"},
    CodeText{10102, "WSAENOMORE"},           CodeText{10103, "WSAECANCELLED"},
    CodeText{10104, "WSAEINVALIDPROCTABLE"}, CodeText{10105, "WSAEINVALIDPROVIDER"},
    CodeText{10106, "WSAEPROVIDERFAILEDINIT"}, CodeText{10107, "WSASYSCALLFAILURE"},
    CodeText{10108, "WSASERVICE_NOT_FOUND"}, CodeText{10109, "WSATYPE_NOT_FOUND"},
    CodeText{10110, "WSA_E_NO_MORE"},        CodeText{10111, "WSA_E_CANCELLED"},
    CodeText{10112, "WSAEREFUSED"},          CodeText{11001, "WSAHOST_NOT_FOUND"},
    CodeText{11002, "WSATRY_AGAIN"},         CodeText{11003, "WSANO_RECOVERY"},
    CodeText{11004, "WSANO_DATA"},
};

// Linear search shared by the three CodeText tables; Table only has to iterate over CodeText rows,
// so any of the std::array tables fits.
template <typename Table>
const CodeText* Find(const Table& table, int code) {
  const auto it = std::find_if(table.begin(), table.end(), [code](const CodeText& e) { return e.code == code; });
  // Yields a pointer into the constexpr table, which has static storage, or null when no row
  // matches; callers test it in an if-initializer.
  return it == table.end() ? nullptr : &*it;
}

// The error number a Windows Sockets code stands for, 0 when none.
int ErrorNumberOfSocketCode(int socketCode) {
  // Walks the runs in table order and returns at the first one that contains the code.
  for (const SocketAlias& alias : kSocketAliases) {
    // Example: 10054 lies in 10051..10061, so it maps to 101 + 3 = 104, "Connection reset by
    // peer".
    if (socketCode >= alias.first && socketCode <= alias.last) return alias.number + (socketCode - alias.first);
  }
  // 0 works as "no alias" because kErrorNumbers has no row with code 0, and ErrorMessage treats 0
  // as false and then looks up the code itself.
  return 0;
}

}  // namespace

// Example of the negative path: -10035 becomes 10035, which lies in no alias run and has no
// error-number row, so the socket-name table gives "WSAEWOULDBLOCK". -2 becomes 2 and gives "No
// such file or directory".
std::string ErrorMessage(int errorCode) {
  // Checked before the sign test, on the raw value, so a tagged code is reported by its own text.
  if (const CodeText* tagged = Find(kTaggedCodes, errorCode)) return std::string(tagged->text);
  // Only negative codes carry an error number. INT_MIN is excluded because negating it overflows
  // int. Zero and positive codes go straight to the fallback.
  if (errorCode < 0 && errorCode != INT_MIN) {
    const int number = -errorCode;
    const int aliased = ErrorNumberOfSocketCode(number);
    if (const CodeText* known = Find(kErrorNumbers, aliased ? aliased : number)) return std::string(known->text);
    if (const CodeText* socket = Find(kSocketNames, number)) return std::string(socket->text);
  }
  // Reached for zero, positive codes, INT_MIN and negative codes found in no table. The original
  // signed value is printed, so -32 (error number 32 has no row) gives "Error number -32
  // occurred".
  return platform::Format("Error number %d occurred", errorCode);
}

// The separator is added unconditionally, so an empty prefix still yields a leading ": ".
std::string ErrorText(const std::string& prefix, int errorCode) { return prefix + ": " + ErrorMessage(errorCode); }

}  // namespace media
