/*
 * Keeps an ordered vector of strings with index-checked access, a name=value lookup over its
 * entries, and conversion to and from line-broken text and files. NameOf and ValueOf split an
 * entry at its first "=", and every indexed accessor goes through CheckIndex. LoadFromFile feeds
 * SetText, and SaveToFile writes what Text builds.
 */
#include "platform/string_list.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

namespace platform {

namespace {

// For an entry without "=", find returns npos and substr(0, npos) keeps the whole entry as the
// name.
std::string_view NameOf(std::string_view entry) { return entry.substr(0, entry.find('=')); }

std::string_view ValueOf(std::string_view entry) {
  const size_t equals = entry.find('=');
  return equals == std::string_view::npos ? std::string_view() : entry.substr(equals + 1);
}

}  // namespace

StringList::StringList(std::vector<std::string> items) : items_(std::move(items)) {}

// last is the highest allowed position: Count() - 1 for reading and deleting, Count() for Insert
// so that it can append.
void StringList::CheckIndex(int index, int last) const {
  if (index < 0 || index > last) {
    throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
  }
}

const std::string& StringList::operator[](int index) const {
  CheckIndex(index, Count() - 1);
  return items_[static_cast<size_t>(index)];
}

std::string& StringList::operator[](int index) {
  CheckIndex(index, Count() - 1);
  return items_[static_cast<size_t>(index)];
}

void StringList::Add(std::string item) { items_.push_back(std::move(item)); }

void StringList::Insert(int index, std::string item) {
  CheckIndex(index, Count());
  items_.insert(items_.begin() + index, std::move(item));
}

void StringList::Delete(int index) {
  CheckIndex(index, Count() - 1);
  items_.erase(items_.begin() + index);
}

int StringList::IndexOf(std::string_view item) const noexcept {
  for (int i = 0; i < Count(); ++i) {
    if (items_[static_cast<size_t>(i)] == item) return i;
  }
  return -1;
}

// Goes through operator[], so an index out of range raises EStringListError.
std::string StringList::Name(int index) const { return std::string(NameOf((*this)[index])); }

std::string StringList::ValueFromIndex(int index) const {
  return std::string(ValueOf((*this)[index]));
}

int StringList::IndexOfName(std::string_view name) const noexcept {
  for (int i = 0; i < Count(); ++i) {
    if (NameOf(items_[static_cast<size_t>(i)]) == name) return i;
  }
  return -1;
}

std::string StringList::Value(std::string_view name) const {
  const int index = IndexOfName(name);
  return index < 0 ? std::string() : ValueFromIndex(index);
}

std::string StringList::Text() const {
  std::string text;
  for (const std::string& item : items_) text.append(item).append(1, '\n');
  return text;
}

// Collects the lines apart and swaps them in at the end. "a\r\nb\rc\n" gives a, b, c; "a\n\nb"
// gives a, an empty entry, b.
void StringList::SetText(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const size_t end = text.find_first_of("\r\n");
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    // The bound check keeps a CR that ends the text from reading past it; that CR is then treated
    // as a lone CR break.
    const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
    text.remove_prefix(end + (crlf ? 2 : 1));
  }
  items_.swap(lines);
}

void StringList::LoadFromFile(const std::string& fileName) {
  // Binary mode keeps the CR bytes, so SetText sees and handles every kind of line break itself.
  std::ifstream file(fileName, std::ios::binary);
  if (!file) {
    throw Exception("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
  }
  const std::string content{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (file.bad()) throw Exception("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
  std::string_view text = content;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  SetText(text);
}

void StringList::SaveToFile(const std::string& fileName) const {
  std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
  if (file) file << Text();
  // Closing before the check also reports a write that fails only when the buffer is flushed.
  if (file) file.close();
  if (!file) {
    throw Exception("Cannot create file \"" + fileName + "\". " + std::strerror(errno));
  }
}

}  // namespace platform
