#pragma once

// The records of a task as text, one "name=value" line each: what a
// conversion hands the encoder component (the command-line host's --dry-run
// prints it; tests compare the window's records with it).

#include <string>

#include "encoder/option_records.h"

namespace encoder {

// "input.FileName=", "input.ForceFormat=", "input.ExtOptions=", then the
// output record's file name, option text, codecs, rates and picture size.
std::string RecordsText(const TInputOptions& AInput, const TOutputOptions& AOutput);

}  // namespace encoder
