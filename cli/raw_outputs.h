#pragma once

// The outputs of a raw run under the rules of profile mode: checked against
// every input and each other before anything opens, an existing one
// replaced only with -y (and only by a complete conversion) or the run
// skipped with -n, each file written under a hidden name beside it and put
// in place once the task has ended. URLs and existing devices or pipes
// (/dev/null, a named pipe) are written where they are: nothing of the
// user's is replaced there.

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "encoder/encoder_events.h"
#include "encoder/finished_output.h"
#include "encoder/run_plan.h"

namespace cli {

// The run's rule for outputs that exist, as -y and -n give it.
encoder::TExistingOutput ExistingChoice(const TExistingFlags& AFlags);

class TRawOutputs {
 public:
  enum class TCheck { Ready, Skip, Refused };

  TRawOutputs() = default;
  TRawOutputs(const TRawOutputs&) = delete;
  TRawOutputs& operator=(const TRawOutputs&) = delete;
  // Deletes every hidden file that was not settled: a run that ends early
  // leaves nothing.
  ~TRawOutputs();

  // Checks AOutputs (the command line's, in order) against AInputs and each
  // other and decides their hidden names; AExisting is Refuse, Skip or
  // Overwrite. Ready: convert; Skip: an output exists and -n skips the run;
  // Refused: the reason in AMessage. Needs the media libraries.
  TCheck Prepare(const std::vector<std::string>& AInputs, const std::vector<std::string>& AOutputs,
                 encoder::TExistingOutput AExisting, std::string& AMessage);

  // The name the engine writes output AIndex under.
  const std::string& WrittenName(size_t AIndex) const { return FOutputs.at(AIndex).Written; }
  // AText with every hidden name replaced by its output's own.
  std::string NamedAsFinal(std::string AText) const;
  // The folders that hold hidden names of this run.
  std::vector<std::string> Folders() const;
  // Puts every output in its place as the task's end AInfo says.
  std::vector<encoder::TSettledOutput> Settle(const encoder::TTerminateInfo& AInfo);

 private:
  struct TOutput {
    std::string Final;    // as the command line names it
    std::string Written;  // a hidden name beside Final, or Final itself
    bool Aside = false;   // written under a hidden name, not yet settled
    bool Replace = false; // a file was at Final and -y replaces it
  };
  std::vector<TOutput> FOutputs;
};

}  // namespace cli
