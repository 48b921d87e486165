/*
 * Resets option records by assigning a freshly value-initialized record.
 */
#include "encoder/option_records.h"

namespace encoder {

void InitInputOptions(TInputOptions& AOptions) { AOptions = TInputOptions{}; }

void InitOutputOptions(TOutputOptions& AOptions) { AOptions = TOutputOptions{}; }

}  // namespace encoder
