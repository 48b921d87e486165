/*
 * Cuts text at a separator and reads one key from a metadata dictionary.
 */
#include "media/text/text_utils.h"

namespace media {

std::string CutAtSeparator(std::string& ASource, std::string_view ASeparator, bool ARemove) {
  // An empty separator counts as not found, so the whole text is returned.
  const size_t at = ASeparator.empty() ? std::string::npos : ASource.find(ASeparator);
  if (at == std::string::npos) {
    std::string whole = ASource;
    if (ARemove) ASource.clear();
    return whole;
  }
  std::string part = ASource.substr(0, at);
  // Removes the part and the separator: "a=b" cut at "=" returns "a" and leaves "b".
  if (ARemove) ASource.erase(0, at + ASeparator.size());
  return part;
}

std::string MetadataText(const AVDictionary* ADictionary, const std::string& AKey, const std::string& ADefault) {
  const AVDictionaryEntry* entry =
      ADictionary ? ff::avutil.av_dict_get(ADictionary, AKey.c_str(), nullptr, AV_DICT_MATCH_CASE) : nullptr;
  return entry && entry->value ? std::string(entry->value) : ADefault;
}

}  // namespace media
