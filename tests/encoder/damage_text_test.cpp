// A task's damage in words: the conversion's and the copy's texts, one and
// many, both kinds at once, damaged packets that no picture shows, and
// none at all.

#include "encoder/damage_text.h"

#include <gtest/gtest.h>

namespace encoder {
namespace {

TEST(DamageText, SaysWhatTheDamageDid) {
  const struct {
    TDamage damage;
    const char* text;
  } cases[] = {
      {{229, 12, 0}, "Done with damage: 229 pictures repaired"},
      {{1, 1, 0}, "Done with damage: 1 picture repaired"},
      {{0, 12, 12}, "Copied with damage: 12 packets (convert it again without copying to repair)"},
      {{0, 1, 1}, "Copied with damage: 1 packet (convert it again without copying to repair)"},
      // The sound copied with its damage, the pictures converted and repaired.
      {{7, 9, 2}, "Copied with damage: 2 packets (convert it again without copying to repair); 7 pictures repaired"},
      // Only a converted sound stream met damaged packets.
      {{0, 3, 0}, "Done with damage: 3 damaged packets"},
      {{0, 1, 0}, "Done with damage: 1 damaged packet"},
      {{0, 0, 0}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DamageText(c.damage), c.text);
    EXPECT_EQ(c.damage.Any(), *c.text != '\0');
  }
}

}  // namespace
}  // namespace encoder
