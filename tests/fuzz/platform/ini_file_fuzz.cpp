// The INI reader over an untrusted file: every section and key it lists is
// read back in each form, then one entry is written and one key deleted,
// which rewrites the file keeping every other line.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/exceptions.h"
#include "platform/ini_file.h"
#include "tests/fuzz/fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::IniFile ini(vask_fuzz::WriteInputFile(data, size));
  std::string firstSection;
  for (const std::string& section : ini.ReadSections()) {
    if (firstSection.empty()) firstSection = section;
    for (const std::string& key : ini.ReadSection(section)) {
      if (!ini.ValueExists(section, key)) __builtin_trap();  // a listed key must be found again
      ini.ReadString(section, key, "");
      ini.ReadInteger(section, key, 0);
      ini.ReadBool(section, key, false);
    }
  }
  const std::string section = firstSection.empty() ? "fuzz" : firstSection;
  try {
    ini.WriteString(section, "written", "value");
    ini.DeleteKey(section, "written");
    ini.EraseSection(section);
  } catch (const platform::Exception&) {
  }
  return 0;
}
