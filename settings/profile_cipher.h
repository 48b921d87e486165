#pragma once

#include <string>
#include <string_view>

// The enciphered form of a profile line: DES in ECB mode, written as Base64
// text (standard alphabet, "=" fill, no line breaks).
//
// Before enciphering, the bytes are cut into 8-byte blocks and one final
// block is always appended: the 0 to 7 remaining bytes, zeros, and in its
// eighth byte the number of those remaining bytes. Deciphering takes from
// that last block only as many leading bytes as its eighth byte says.
//
// The 8-byte key is the first 8 bytes of the MD5 digest of the pass phrase,
// with the DES parity bits set. The pass phrase is an installation setting
// ([profile] passPhrase of product.ini); it keeps casual eyes off the
// profiles and is no protection against anyone who has the installation.
namespace settings {

// The pass phrase used when product.ini names none.
inline constexpr std::string_view kDefaultProfilePassPhrase = "mulp";

// The Base64 text of the enciphered bytes.
std::string EncipherProfileLine(std::string_view plain, std::string_view passPhrase);

// The plain bytes of an enciphered line. Raises platform::Exception
// "Invalid Base64 Character" for a character outside the Base64 alphabet (or
// a fill character before the end), and "Invalid file format" for an empty
// text, bytes that do not form whole 8-byte blocks, or a last block whose
// count byte is greater than 7 (a damaged file or another pass phrase).
std::string DecipherProfileLine(std::string_view enciphered, std::string_view passPhrase);

}  // namespace settings
