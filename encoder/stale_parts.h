#pragma once

// Partial outputs that a run left behind: each task writes under the hidden
// name of output_names.h (TemporaryName) and renames the file when it ends,
// so a run killed on the way (SIGKILL, power loss, a second Ctrl-C) leaves
// its hidden files in the output folder. A later run removes those whose
// writer is gone, and nothing else.

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "encoder/run_plan.h"

namespace encoder {

// The process named in AName (a file name without folder) when it has
// exactly the form TemporaryName gives a final name "name.ext" or "name":
// ".name.PID-N.part.ext" or ".name.PID-N.part" (PID and N decimal, without
// leading zeros). None for any other name.
std::optional<pid_t> PartialFileOwner(std::string_view AName);

// Whether the process APid may still be writing the partial file AFile:
// it runs (or belongs to another user, whom we may not signal) and is this
// program (vaskconverter, vaskconverter-cli, or the executable of this
// process), or, whatever program it is, has AFile open. A process that
// runs something else holds a reused process id.
bool PartialFileWriterMayRun(pid_t APid, const std::string& AFile);

// Removes from AFolder (not from its sub-folders) every regular file whose
// name PartialFileOwner takes and whose writer is gone
// (PartialFileWriterMayRun false); links, folders and every other name stay.
// Housekeeping only: a folder that cannot be listed and a file that cannot
// be removed are passed over. The number of files removed.
int RemoveStalePartialFiles(const std::string& AFolder);

// RemoveStalePartialFiles for every distinct folder the outputs of APlan's
// files go to. The number of files removed.
int RemoveStalePartialOutputs(const TRunPlan& APlan);

}  // namespace encoder
