#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/exceptions.h"

namespace platform {

// Raised for a position outside a string list: "List index out of bounds (n)".
class EStringListError : public Exception {
 public:
  using Exception::Exception;
};

// An ordered list of strings, with the name=value view of its entries that
// option texts use: the name of an entry is the text before its first "=",
// the value the text after it; an entry without "=" is a name with an empty
// value. Names and values are compared exactly (case-sensitive).
class StringList {
 public:
  StringList() = default;
  explicit StringList(std::vector<std::string> items);

  int Count() const noexcept { return static_cast<int>(items_.size()); }
  bool Empty() const noexcept { return items_.empty(); }
  const std::vector<std::string>& Items() const noexcept { return items_; }
  std::vector<std::string>::const_iterator begin() const noexcept { return items_.begin(); }
  std::vector<std::string>::const_iterator end() const noexcept { return items_.end(); }

  // Positions outside 0..Count()-1 raise EStringListError.
  const std::string& operator[](int index) const;
  std::string& operator[](int index);
  void Add(std::string item);
  void Insert(int index, std::string item);  // index may be Count()
  void Delete(int index);
  void Clear() noexcept { items_.clear(); }
  // Position of the first entry equal to item, -1 when there is none.
  int IndexOf(std::string_view item) const noexcept;

  std::string Name(int index) const;
  std::string ValueFromIndex(int index) const;
  // Position of the first entry with that name, -1 when there is none.
  int IndexOfName(std::string_view name) const noexcept;
  // Value of the first entry with that name; empty when there is none.
  std::string Value(std::string_view name) const;

  // Every entry followed by LF.
  std::string Text() const;
  // Replaces the entries with the lines of text; lines end with CR LF, LF or
  // CR, and a line break at the very end makes no empty last entry.
  void SetText(std::string_view text);

  // Reads a text file (a UTF-8 byte order mark is skipped) into the list;
  // raises Exception "Cannot open file "<name>". <reason>" when it cannot.
  void LoadFromFile(const std::string& fileName);
  // Writes Text() to the file, replacing it; raises Exception
  // "Cannot create file "<name>". <reason>" when that fails.
  void SaveToFile(const std::string& fileName) const;

 private:
  void CheckIndex(int index, int last) const;

  std::vector<std::string> items_;
};

}  // namespace platform
