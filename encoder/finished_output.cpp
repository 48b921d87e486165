#include "encoder/finished_output.h"

#include <unistd.h>

#include <cstdio>

#include "encoder/output_names.h"

namespace encoder {

namespace {

bool FileExists(const std::string& APath) { return ::access(APath.c_str(), F_OK) == 0; }

}  // namespace

std::string NamedAsFinal(std::string AText, const std::string& ATemporary, const std::string& AFinal) {
  if (ATemporary.empty()) return AText;
  for (size_t at = 0; (at = AText.find(ATemporary, at)) != std::string::npos; at += AFinal.size()) {
    AText.replace(at, ATemporary.size(), AFinal);
  }
  return AText;
}

TSettledOutput SettleOutput(const std::string& ATemporary, const std::string& AFinal, bool AReplace,
                            const TTerminateInfo& AInfo) {
  TSettledOutput settled;
  std::string error;
  if (AInfo.Finished) {
    // A complete conversion replaces what the user chose to replace, and
    // nothing else: a file that appeared meanwhile stays.
    settled.Output = PutInPlace(ATemporary, AFinal, AReplace, "", error);
    settled.State = settled.Output.empty() ? TSettledState::Failed : TSettledState::Done;
    if (settled.Output.empty()) {
      settled.Reason = "cannot put the output in place: " + error + " (kept as " + ATemporary + ")";
    }
    return settled;
  }
  if (AInfo.Exception) {
    std::remove(ATemporary.c_str());
    settled.State = TSettledState::Failed;
    settled.Reason = NamedAsFinal(AInfo.ExceptionMsg, ATemporary, AFinal);
    return settled;
  }
  // A cut output takes the name only where no file is; else "name (stopped)".
  settled.State = TSettledState::Stopped;
  if (FileExists(ATemporary)) settled.Output = PutInPlace(ATemporary, AFinal, false, "stopped", error);
  settled.Reason = error;
  return settled;
}

}  // namespace encoder
