#pragma once

// What becomes of an output written under a hidden name once its task has
// ended: a complete one takes its name (replacing a file only where the
// user chose so, else the first free "name (N)"), a cut one takes the name
// only where no file is (else "name (stopped)"), a failed one is deleted.
// Every host that writes aside settles its outputs here.

#include <string>

#include "encoder/encoder_events.h"

namespace encoder {

enum class TSettledState { Done, Failed, Stopped };

struct TSettledOutput {
  TSettledState State = TSettledState::Failed;
  std::string Output;  // Done, and Stopped with a cut output: where the output is now
  std::string Reason;  // Failed (and a cut output that could not be moved): why, naming AFinal
};

// Settles the output written under ATemporary for AFinal, its task having
// ended as AInfo says. AReplace: a file at AFinal when the run was planned
// may be replaced by a complete output.
TSettledOutput SettleOutput(const std::string& ATemporary, const std::string& AFinal, bool AReplace,
                            const TTerminateInfo& AInfo);

// AText with every ATemporary named as AFinal instead: a task's failure names
// the file the user knows.
std::string NamedAsFinal(std::string AText, const std::string& ATemporary, const std::string& AFinal);

}  // namespace encoder
