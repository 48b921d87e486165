/*
 * Words a TDamage for the command line by the first case that applies: a copied stream's damage,
 * then repaired pictures, then damaged packets alone, else an empty text.
 */
#include "encoder/damage_text.h"

#include <cstdint>

namespace encoder {

namespace {

// "1 picture", "2 pictures".
std::string Count(int64_t ACount, const char* AThing) {
  return std::to_string(ACount) + " " + AThing + (ACount == 1 ? "" : "s");
}

}  // namespace

std::string DamageText(const TDamage& ADamage) {
  if (ADamage.Copied()) {
    std::string text = "Copied with damage: " + Count(ADamage.CopiedCorruptPackets, "packet") +
                       " (convert it again without copying to repair)";
    // Repairs are appended only when at least one picture was repaired.
    if (ADamage.RepairedPictures > 0) text += "; " + Count(ADamage.RepairedPictures, "picture") + " repaired";
    return text;
  }
  if (ADamage.RepairedPictures > 0) {
    return "Done with damage: " + Count(ADamage.RepairedPictures, "picture") + " repaired";
  }
  if (ADamage.CorruptPackets > 0) return "Done with damage: " + Count(ADamage.CorruptPackets, "damaged packet");
  return {};
}

}  // namespace encoder
