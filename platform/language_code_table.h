#pragma once

// The ISO 639-2 table of platform/language_code_table.cpp, which
// scripts/make-language-codes writes from Debian's iso-codes data.

#include <cstddef>

namespace platform {

struct TLanguageCode {
  const char* Terminology;    // ISO 639-2/T: "deu"
  const char* Bibliographic;  // ISO 639-2/B where it differs: "ger"; else ""
  const char* Alpha2;         // ISO 639-1: "de"; "" when the language has none
  const char* Name;           // English, for texts: "German"
};

struct TLanguageName {
  const char* Name;  // in lower case: "german", "castilian", "modern greek"
  const char* Code;  // ISO 639-2/T
};

// Sorted by Terminology (kLanguageCodes) and by Name, bytewise (kLanguageNames).
extern const TLanguageCode kLanguageCodes[];
extern const size_t kLanguageCodeCount;
extern const TLanguageName kLanguageNames[];
extern const size_t kLanguageNameCount;

}  // namespace platform
