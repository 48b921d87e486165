/*
 * Enciphers and deciphers one profile line. The pass phrase is hashed with MD5, and the first
 * eight digest bytes become a DES key. The padded line is enciphered in place, block by block, and
 * written as Base64. Deciphering reverses these steps and checks the Base64 alphabet, the block
 * alignment and the pad count, raising platform::Exception on any mismatch.
 */
#include "settings/profile_cipher.h"

#include <nettle/base64.h>
#include <nettle/des.h>
#include <nettle/md5.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/exceptions.h"

namespace settings {

namespace {

constexpr size_t kBlock = DES_BLOCK_SIZE;  // 8

// The DES key schedule of a pass phrase; wiped when it goes out of scope.
class TProfileKey {
 public:
  explicit TProfileKey(std::string_view passPhrase) {
    std::array<uint8_t, MD5_DIGEST_SIZE> digest{};
    md5_ctx md5;
    md5_init(&md5);
    md5_update(&md5, passPhrase.size(), reinterpret_cast<const uint8_t*>(passPhrase.data()));
    md5_digest(&md5, digest.size(), digest.data());
    std::array<uint8_t, DES_KEY_SIZE> key{};
    // Copies the first eight of the sixteen digest bytes with each byte's parity bit set, the form
    // des_set_key takes.
    des_fix_parity(key.size(), key.data(), digest.data());
    // A weak key still enciphers; nothing chooses the pass phrase for its strength.
    des_set_key(&context_, key.data());
    WipeBytes(key.data(), key.size());
    WipeBytes(digest.data(), digest.size());
  }
  ~TProfileKey() { WipeBytes(&context_, sizeof(context_)); }
  TProfileKey(const TProfileKey&) = delete;
  TProfileKey& operator=(const TProfileKey&) = delete;

  void Encipher(uint8_t* blocks, size_t length) const { des_encrypt(&context_, length, blocks, blocks); }
  void Decipher(uint8_t* blocks, size_t length) const { des_decrypt(&context_, length, blocks, blocks); }

 private:
  static void WipeBytes(void* bytes, size_t length) {
    // Writes through volatile so the compiler cannot drop the zeroing as stores to memory that is
    // about to die.
    volatile auto* p = static_cast<volatile uint8_t*>(bytes);
    while (length--) *p++ = 0;
  }

  des_ctx context_{};
};

bool IsBase64Letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Every character a Base64 letter, with at most two fill characters at the end.
void CheckBase64Characters(std::string_view text) {
  size_t letters = text.size();
  while (letters > 0 && text.size() - letters < 2 && text[letters - 1] == '=') --letters;
  for (size_t i = 0; i < letters; ++i) {
    if (!IsBase64Letter(text[i])) throw platform::Exception("Invalid Base64 Character");
  }
}

std::vector<uint8_t> DecodeBase64(std::string_view text) {
  CheckBase64Characters(text);
  std::vector<uint8_t> bytes(BASE64_DECODE_LENGTH(text.size()));
  base64_decode_ctx context;
  base64_decode_init(&context);
  // length goes in as the buffer size and comes back as the number of bytes written, which the
  // resize below keeps.
  size_t length = bytes.size();
  const bool decoded = base64_decode_update(&context, &length, bytes.data(), text.size(), text.data()) != 0 &&
                       base64_decode_final(&context) != 0;
  if (!decoded) throw platform::Exception("Invalid file format");
  bytes.resize(length);
  return bytes;
}

std::string EncodeBase64(const std::vector<uint8_t>& bytes) {
  std::string text(BASE64_ENCODE_RAW_LENGTH(bytes.size()), '\0');
  base64_encode_raw(text.data(), bytes.size(), bytes.data());
  return text;
}

}  // namespace

std::string EncipherProfileLine(std::string_view plain, std::string_view passPhrase) {
  const size_t whole = plain.size() / kBlock * kBlock;
  std::vector<uint8_t> blocks(whole + kBlock, 0);
  std::memcpy(blocks.data(), plain.data(), plain.size());
  // The last byte of the added block holds how many bytes the final partial block used, and the
  // bytes in between are zeros. 13 bytes give 16 bytes with byte 15 set to 5; 8 bytes give 16 with
  // a zero count; an empty line gives one block with a zero count.
  blocks.back() = static_cast<uint8_t>(plain.size() - whole);
  TProfileKey(passPhrase).Encipher(blocks.data(), blocks.size());
  return EncodeBase64(blocks);
}

std::string DecipherProfileLine(std::string_view enciphered, std::string_view passPhrase) {
  std::vector<uint8_t> blocks = DecodeBase64(enciphered);
  if (blocks.empty() || blocks.size() % kBlock != 0) throw platform::Exception("Invalid file format");
  TProfileKey(passPhrase).Decipher(blocks.data(), blocks.size());
  const size_t remaining = blocks.back();
  // Enciphering never writes a count of 8 or more, so such a count marks a wrong pass phrase or
  // damaged text. It is refused before it could push the length past the buffer.
  if (remaining >= kBlock) throw platform::Exception("Invalid file format");
  // Reverses the padding: 16 bytes with a count of 5 give 16 - 8 + 5 = 13.
  const size_t length = blocks.size() - kBlock + remaining;
  return std::string(reinterpret_cast<const char*>(blocks.data()), length);
}

}  // namespace settings
