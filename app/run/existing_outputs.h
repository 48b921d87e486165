#pragma once

// The questions a run asks before it starts about its outputs that exist
// already, through the overwrite dialog: replace, skip or take another name,
// for one file or for all the rest of the run.

#include <functional>

#include "encoder/run_plan.h"

class TfrmOverWrite;

namespace app {

// Asks about each undecided file of APlan in turn (the dialog names the
// output file, its folder and the name "Auto Name" would give) until a
// choice "for all" answers the rest, and records the answers in the plan.
// False when the user cancelled or closed the dialog: the run does not start.
bool AskAboutExistingOutputs(encoder::TRunPlan& APlan, TfrmOverWrite& ADialog);

// Shows the dialog modally and gives its result; tests answer it instead.
using TOverWriteAsker = std::function<int(TfrmOverWrite& ADialog)>;
// Replaces how the dialog is shown (an empty asker: exec()); the previous one.
TOverWriteAsker SetOverWriteAsker(TOverWriteAsker AAsker);

}  // namespace app
