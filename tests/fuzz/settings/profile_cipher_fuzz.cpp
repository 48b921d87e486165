// Enciphered profile lines. The input is read three ways: as an enciphered
// text (refused with an exception or deciphered), as plain bytes that must
// come back unchanged after enciphering and deciphering, and, enciphered, as
// the line of a profile file, so that whatever the deciphering yields reaches
// the field reader.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/exceptions.h"
#include "settings/profile_cipher.h"
#include "settings/video_profile.h"
#include "tests/fuzz/fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string_view passPhrase = settings::kDefaultProfilePassPhrase;
  try {
    settings::DecipherProfileLine(input, passPhrase);
  } catch (const platform::Exception&) {
  }

  const std::string enciphered = settings::EncipherProfileLine(input, passPhrase);
  if (settings::DecipherProfileLine(enciphered, passPhrase) != input) __builtin_trap();

  const std::string line = enciphered + "\n";
  TVideoProfile profile;
  try {
    profile.LoadProfileFromFile(vask_fuzz::WriteInputFile(reinterpret_cast<const uint8_t*>(line.data()), line.size()));
  } catch (const platform::Exception&) {
  }
  return 0;
}
