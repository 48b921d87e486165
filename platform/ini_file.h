#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// An INI file read and written key by key, the way the Windows profile
// functions do it:
// - "[name]" lines open sections; "key=value" lines inside them hold values;
//   lines starting with ";" are comments;
// - section and key names are compared without regard to (ASCII) case; the
//   first matching section and key win;
// - a value is the text after the first "=", with only the blanks around key
//   and value dropped (no quotes removed, no escapes);
// - the file is read afresh on every call, nothing is cached; a missing file,
//   section or key gives the default;
// - every Write/Erase/Delete call reads the file, changes that one entry and
//   keeps every other line, comment and the order; it writes a temporary file
//   in the same folder, flushes it to disk and renames it over the original,
//   so an interrupted write leaves the old file as it was. A write failure
//   raises Exception naming the file. Written lines end with LF; files with
//   CR LF line ends are read as well, and a UTF-8 byte order mark is skipped.
class IniFile {
 public:
  explicit IniFile(std::string fileName);

  const std::string& FileName() const;

  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view def) const;
  // The value converted as StrToIntDef does: def when it is not an integer.
  int ReadInteger(std::string_view section, std::string_view key, int def) const;
  // True for any integer other than 0; def when the value is not an integer.
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;

  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int value);
  // Writes "1" or "0".
  void WriteBool(std::string_view section, std::string_view key, bool value);

  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  // Section names in file order, each name once.
  std::vector<std::string> ReadSections() const;
  // Key names of the section in file order.
  std::vector<std::string> ReadSection(std::string_view section) const;
  // Removes every section of that name with all its lines.
  void EraseSection(std::string_view section);
  void DeleteKey(std::string_view section, std::string_view key);

 private:
  std::string fileName_;  // set at construction, never changed
};

// The step that moves a finished temporary file over the original. Tests
// replace it to simulate a failure between writing and renaming; nullptr
// restores rename(2). Set it only while no IniFile is being written.
using IniRenameFunction = int (*)(const char* from, const char* to);
void SetIniRenameFunctionForTesting(IniRenameFunction function);

}  // namespace platform
