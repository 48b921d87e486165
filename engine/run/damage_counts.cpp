/*
 * Adds up the damage counters of all input streams into one TDamageCounts.
 */
#include "engine/run/damage_counts.h"

#include <algorithm>

namespace engine {

TDamageCounts DamageOf(const std::vector<std::unique_ptr<TAVInputStream>>& AStreams) {
  TDamageCounts damage;
  for (const std::unique_ptr<TAVInputStream>& ist : AStreams) {
    damage.CorruptPackets += ist->corrupt_packets;
    damage.CopiedCorruptPackets += ist->copied_corrupt_packets;
    const bool decodedVideo = ist->decoding_needed && ist->st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
    // Only decoded video counts repaired pictures; 3 reported damaged pictures and 5 corrupt
    // packets give 5.
    if (decodedVideo) damage.RepairedPictures += std::max(ist->damaged_pictures, ist->corrupt_packets);
  }
  return damage;
}

}  // namespace engine
