#pragma once

// The records of a task as text, one "name=value" line each, for --dry-run:
// what a conversion would hand the encoder component.

#include <string>

#include "encoder/option_records.h"

namespace cli {

// "input.FileName=", "input.ForceFormat=", "input.ExtOptions=", then the
// output record's file name, option text, codecs, rates and picture size.
std::string RecordsText(const encoder::TInputOptions& AInput, const encoder::TOutputOptions& AOutput);

}  // namespace cli
