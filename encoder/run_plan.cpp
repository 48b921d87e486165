#include "encoder/run_plan.h"

#include <sys/stat.h>

#include <algorithm>

#include "encoder/output_names.h"
#include "media/probe/probe_verdict.h"

namespace encoder {

namespace {

// What is at APath: nothing, a regular file (through links), or something else.
enum class TPathKind { None, File, Other };

TPathKind KindAt(const std::string& APath) {
  struct stat info {};
  if (::lstat(APath.c_str(), &info) != 0) return TPathKind::None;
  if (::stat(APath.c_str(), &info) != 0) return TPathKind::Other;  // a link to nothing
  return S_ISREG(info.st_mode) ? TPathKind::File : TPathKind::Other;
}

// Why AInput, which the probe could not open, fails: the reason in words
// where there is one, else the probe's own text; the library's words stay
// in the log.
std::string OpenFailureReason(const TCustomDecoder& AProbe, const std::string& AInput) {
  if (const media::TProbeVerdict verdict = media::FailedLoadVerdict(AProbe, AInput); !verdict.Convertible()) {
    return AInput + ": " + media::VerdictText(verdict);
  }
  return AProbe.LastErrMsg().empty() ? AInput + ": cannot be opened" : AProbe.LastErrMsg();
}

// The records of AFile's task, or its failure when the probe cannot open it.
void PlanRecords(TCustomDecoder& AProbe, const TRunRequest& ARequest, const TCopyRules& ACopy, TPlannedFile& AFile) {
  const bool startsLater = AFile.ListIndex < ARequest.StartTimes.size() && ARequest.StartTimes[AFile.ListIndex] > 0;
  // A copied picture could only start at a key frame: a file cut at a
  // chosen time has its pictures converted.
  const TCopyRules* rules = &ACopy;
  TCopyRules cut;
  if (startsLater && ACopy.Choice.Enabled && !ACopy.Choice.VideoForced) {
    cut = ACopy;
    cut.Choice.VideoForced = true;
    cut.Choice.VideoReason = "starts at a chosen time";
    rules = &cut;
  }
  AFile.Records = FileTaskRecords(AProbe, AFile.Input, ARequest.Profile, ARequest.Folder, ARequest.Threads, rules,
                                  &ARequest.Tracks);
  if (AFile.Records.Input.FileName.empty()) {  // the probe could not open it
    AFile.Action = TPlannedAction::Fail;
    AFile.Reason = OpenFailureReason(AProbe, AFile.Input);
    return;
  }
  if (!AFile.Records.HasAudio && !AFile.Records.HasVideo) {
    AFile.Action = TPlannedAction::Fail;
    AFile.Reason = AFile.Input + ": " + media::VerdictText({media::TUnconvertible::NotVideo});
    return;
  }
  AFile.Records.Output.FileName = AFile.Output;
  if (AFile.ListIndex < ARequest.StartTimes.size())
    AFile.Records.Output.TimeStart = ARequest.StartTimes[AFile.ListIndex];
}

}  // namespace

TRunPlan TRunPlan::Make(TCustomDecoder& AProbe, const TRunRequest& ARequest) {
  TRunPlan plan;
  std::vector<std::string> made;
  if (ARequest.Outputs.size() != ARequest.Inputs.size()) {
    made = DistinctOutputNames(ARequest.Inputs, ARequest.Folder, ARequest.Profile.FileExt);
  }
  const std::vector<std::string>& outputs = made.empty() ? ARequest.Outputs : made;
  // Only a file that may take another name needs every name of the list.
  if (ARequest.Existing == TExistingOutput::Ask || ARequest.Existing == TExistingOutput::OtherName) {
    plan.FNames = ARequest.Inputs;
    plan.FNames.insert(plan.FNames.end(), outputs.begin(), outputs.end());
  }
  const TCopyRules copy = CopyRulesOf(ARequest.Profile, ARequest.PassThrough);
  const size_t end = std::min(ARequest.To, ARequest.Inputs.size());
  const size_t total = ARequest.Share.CountIn(ARequest.From, end);
  for (size_t index = ARequest.From; index < end; ++index) {
    if (!ARequest.Share.Holds(index)) continue;
    if (ARequest.KeepPlanning && !ARequest.KeepPlanning(plan.FFiles.size(), total)) {
      plan.FStopped = true;
      break;
    }
    TPlannedFile file;
    file.ListIndex = index;
    file.Input = ARequest.Inputs[index];
    file.Output = outputs[index];
    PlanRecords(AProbe, ARequest, copy, file);
    if (file.Action == TPlannedAction::Convert) plan.CheckOutput(file, ARequest.Existing);
    plan.FFiles.push_back(std::move(file));
  }
  return plan;
}

// What is at AFile's output decides: nothing, a file (the choice for outputs
// that exist), or something that is no file (a failure).
void TRunPlan::CheckOutput(TPlannedFile& AFile, TExistingOutput AExisting) {
  const TPathKind kind = KindAt(AFile.Output);
  if (kind == TPathKind::Other) {
    AFile.Action = TPlannedAction::Fail;
    AFile.Reason = AFile.Output + ": exists and is not a regular file";
  } else if (kind == TPathKind::File) {
    AFile.OutputExists = true;
    ApplyExisting(AFile, AExisting);
  }
}

void TRunPlan::ApplyExisting(TPlannedFile& AFile, TExistingOutput AChoice) {
  AFile.Existing = AChoice;
  AFile.Action = TPlannedAction::Convert;
  AFile.Reason.clear();
  switch (AChoice) {
    case TExistingOutput::Ask:
    case TExistingOutput::Overwrite:
      break;
    case TExistingOutput::Refuse:
      AFile.Action = TPlannedAction::Fail;
      AFile.Reason = AFile.Output + " exists";
      break;
    case TExistingOutput::Skip:
      AFile.Action = TPlannedAction::Skip;
      AFile.Reason = AFile.Output + " exists";
      break;
    case TExistingOutput::OtherName: {
      AFile.Output = FreeName(AFile.Output, "", TakenNames());
      AFile.Records.Output.FileName = AFile.Output;
      AFile.OutputExists = false;
      break;
    }
  }
}

std::vector<size_t> TRunPlan::Undecided() const {
  std::vector<size_t> files;
  for (size_t index = 0; index < FFiles.size(); ++index) {
    const TPlannedFile& file = FFiles[index];
    if (file.OutputExists && file.Existing == TExistingOutput::Ask) files.push_back(index);
  }
  return files;
}

std::vector<std::string> TRunPlan::TakenNames() const {
  std::vector<std::string> taken = FNames;
  for (const TPlannedFile& file : FFiles) taken.push_back(file.Output);
  return taken;
}

std::string TRunPlan::OtherNameFor(size_t AFile) const {
  return FreeName(FFiles.at(AFile).Output, "", TakenNames());
}

void TRunPlan::Decide(size_t AFile, TExistingOutput AChoice) {
  TPlannedFile& file = FFiles.at(AFile);
  if (!file.OutputExists || AChoice == TExistingOutput::Ask) return;
  FNames.push_back(file.Output);  // a new name must not take the one that stays
  ApplyExisting(file, AChoice);
}

std::vector<std::string> TRunPlan::Paths() const {
  std::vector<std::string> paths = FNames;
  for (const TPlannedFile& file : FFiles) {
    paths.push_back(file.Input);
    paths.push_back(file.Output);
  }
  return paths;
}

bool TRunPlan::AnyToConvert() const {
  for (const TPlannedFile& file : FFiles) {
    if (file.Action == TPlannedAction::Convert) return true;
  }
  return false;
}

}  // namespace encoder
