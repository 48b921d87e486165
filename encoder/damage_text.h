#pragma once

// A task's damage (TDamage) in English words, for the hosts that show it
// without a language file (the command-line host; the window translates
// the counts itself):
//
//   converted:  "Done with damage: 229 pictures repaired"
//   copied:     "Copied with damage: 12 packets (convert it again without
//                copying to repair)"
//
// A copied stream's damage comes first, as it is the one the user can do
// something about: converting again repairs it. When another stream was
// converted with repairs in the same task, its count follows:
// "Copied with damage: 12 packets (convert it again without copying to
// repair); 229 pictures repaired". Damaged packets that only a converted
// sound stream met (no picture repaired, none copied) read "Done with
// damage: 3 damaged packets". No damage gives an empty text.

#include <string>

#include "encoder/encoder_events.h"

namespace encoder {

std::string DamageText(const TDamage& ADamage);

}  // namespace encoder
