#pragma once

// The damage a task's inputs carried, counted while the run reads and
// decodes them, so that a finished task can say its output is not whole.
//
// Two kinds: pictures the video decoders had to repair (they concealed
// lost parts, marked the picture corrupt, or rejected its packet), and
// packets the demuxer flagged corrupt (a transport stream's continuity
// counter jumped, a packet came out shorter than its header said). The
// second kind counts in copied streams too, where nothing repairs it.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/records.h"

namespace engine {

struct TDamageCounts {
  // Pictures of decoded video streams decoded with damage (see DamageOf).
  int64_t RepairedPictures = 0;
  // Packets flagged corrupt in every stream the task used.
  int64_t CorruptPackets = 0;
  // Of those, the packets written as they are into an output (stream copy).
  int64_t CopiedCorruptPackets = 0;
};

// The task's damage from its input streams' counts. A decoded video
// stream's repaired pictures are the pictures its decoder reported
// damaged, but at least its packets flagged corrupt: a decoder running on
// several threads hands some pictures out before their concealment has
// marked them, while every damaged packet it took became a picture it
// repaired or left out.
TDamageCounts DamageOf(const std::vector<std::unique_ptr<TAVInputStream>>& AStreams);

}  // namespace engine
