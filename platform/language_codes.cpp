/*
 * Turns a language tag into one ISO 639-2/T code by looking up the trimmed, lower-case tag first
 * as a code and then as an English name in the generated tables, and, only when both fail, the
 * part before its first "-" or "_". Terminology codes and names are found by binary search in
 * their sorted tables, while two-letter and bibliographic codes are found by a scan. LanguageName
 * and LocaleLanguages both go through NormaliseLanguage, so every form it takes works for them
 * too.
 */
#include "platform/language_codes.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/language_code_table.h"
#include "platform/system_language.h"

namespace platform {

namespace {

std::string Lower(std::string_view AText) {
  std::string lower(AText);
  for (char& letter : lower) letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  return lower;
}

std::string Trimmed(std::string_view AText) {
  const size_t first = AText.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return std::string(AText.substr(first, AText.find_last_not_of(" \t") - first + 1));
}

const TLanguageCode* ByTerminology(const std::string& ACode) {
  const TLanguageCode* end = kLanguageCodes + kLanguageCodeCount;
  const TLanguageCode* found = std::lower_bound(kLanguageCodes, end, ACode, [](const TLanguageCode& AEntry,
                                                                                const std::string& AKey) {
    // Comparing as std::string orders bytewise, as the table is sorted; any other order would make
    // lower_bound skip past entries that are there.
    return AEntry.Terminology < AKey;
  });
  return found != end && ACode == found->Terminology ? found : nullptr;
}

// A two- or three-letter code in lower case, of either form.
const TLanguageCode* ByCode(const std::string& ACode) {
  // A three-letter code is tried as /T first; only on a miss does the scan compare it with the /B
  // codes, so "ger" fails the search and the scan returns the entry with Terminology "deu".
  if (ACode.size() == 3) {
    if (const TLanguageCode* entry = ByTerminology(ACode)) return entry;
  }
  if (ACode.size() != 2 && ACode.size() != 3) return nullptr;
  for (size_t index = 0; index < kLanguageCodeCount; ++index) {
    const TLanguageCode& entry = kLanguageCodes[index];
    // Entries with an empty Alpha2 or Bibliographic never match, since ACode here has two or three
    // letters.
    if (ACode == (ACode.size() == 2 ? entry.Alpha2 : entry.Bibliographic)) return &entry;
  }
  return nullptr;
}

const char* ByName(const std::string& AName) {
  const TLanguageName* end = kLanguageNames + kLanguageNameCount;
  const TLanguageName* found = std::lower_bound(kLanguageNames, end, AName, [](const TLanguageName& AEntry,
                                                                                const std::string& AKey) {
    return AEntry.Name < AKey;
  });
  return found != end && AName == found->Name ? found->Code : nullptr;
}

std::string WholeTag(const std::string& ATag) {
  if (const TLanguageCode* entry = ByCode(ATag)) return entry->Terminology;
  const char* code = ByName(ATag);
  return code ? code : "";
}

}  // namespace

std::string NormaliseLanguage(std::string_view ATag) {
  const std::string tag = Lower(Trimmed(ATag));
  if (tag.empty()) return {};
  // The whole tag goes first, so multi-word names like "modern greek" are found before any
  // cutting.
  if (std::string code = WholeTag(tag); !code.empty()) return code;
  // A regional tag ("en-US", "pt_BR") names its language first.
  const size_t cut = tag.find_first_of("-_");
  // "pt_br" misses whole, is cut at 2 and looks up "pt"; a tag starting with "-" or "_" gives
  // empty.
  return cut == std::string::npos || cut == 0 ? std::string() : WholeTag(tag.substr(0, cut));
}

std::string LanguageName(std::string_view ATag) {
  const TLanguageCode* entry = ByTerminology(NormaliseLanguage(ATag));
  return entry ? entry->Name : "";
}

std::vector<std::string> LocaleLanguages(const TEnvironmentReader& AGetEnv) {
  std::vector<std::string> codes;
  for (const std::string& tag : LocaleLanguageTags(AGetEnv)) {
    std::string code = NormaliseLanguage(tag);
    // The first occurrence keeps its place, so LANGUAGE "en_GB:en" gives "eng" once.
    if (!code.empty() && std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(std::move(code));
  }
  return codes;
}

}  // namespace platform
