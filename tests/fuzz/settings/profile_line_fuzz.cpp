// The profile line reader over an untrusted profile file (a plain line when
// it holds the field separator, an enciphered one otherwise). A line it
// accepts must come back unchanged through the writer: saved (enciphered),
// loaded into a fresh profile and written as a plain line again.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/exceptions.h"
#include "settings/video_profile.h"
#include "tests/fuzz/fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = vask_fuzz::WriteInputFile(data, size);
  TVideoProfile profile;
  try {
    profile.LoadProfileFromFile(path);
  } catch (const platform::Exception&) {
    return 0;
  }
  profile.SaveProfileToFile(path);
  TVideoProfile again;
  again.LoadProfileFromFile(path);
  if (again.PlainLine() != profile.PlainLine()) __builtin_trap();
  return 0;
}
