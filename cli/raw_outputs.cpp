/*
 * Checks a raw run's output names, gives each plain file a hidden name to be written under, and
 * puts the files in place when the task ends. Prepare must come first. It refuses folders, an
 * output that is an input or an earlier output, and existing files that neither -y nor -n allows.
 * It fills FOutputs only when the run is Ready. WrittenName, NamedAsFinal and Folders read
 * FOutputs. Settle hands each output that is aside to encoder::SettleOutput and clears Aside, so
 * the destructor deletes only the hidden files that were never settled.
 */
#include "cli/raw_outputs.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>

#include "cli/input_names.h"
#include "cli/result_lines.h"
#include "encoder/output_names.h"

namespace cli {

namespace {

// What is at an output's name before the run.
enum class TFound { Nothing, File, Folder, Device };

TFound FoundAt(const std::string& APath) {
  struct stat info {};
  // A name that cannot be statted, usually because it does not exist, counts as free.
  if (::stat(APath.c_str(), &info) != 0) return TFound::Nothing;
  if (S_ISREG(info.st_mode)) return TFound::File;
  // Anything that is neither a regular file nor a folder, such as a device or a pipe, is written
  // in place.
  return S_ISDIR(info.st_mode) ? TFound::Folder : TFound::Device;
}

// Why AOutput (the output at APosition) cannot be written, or nothing.
std::optional<std::string> Conflict(const std::string& AOutput, size_t APosition,
                                    const std::vector<std::string>& AInputs,
                                    const std::vector<std::string>& AOutputs) {
  if (encoder::IsOneOfFiles(AOutput, AInputs)) return AOutput + " is an input of this run";
  // Only the outputs before APosition are compared, so when two names are equal, the second one is
  // reported.
  const std::vector<std::string> earlier(AOutputs.begin(), AOutputs.begin() + static_cast<long>(APosition));
  if (encoder::IsOneOfFiles(AOutput, earlier)) return AOutput + " is named as an output twice";
  return std::nullopt;
}

}  // namespace

encoder::TExistingOutput ExistingChoice(const TExistingFlags& AFlags) {
  if (AFlags.Overwrite) return encoder::TExistingOutput::Overwrite;
  if (AFlags.SkipExisting) return encoder::TExistingOutput::Skip;
  return encoder::TExistingOutput::Refuse;
}

TRawOutputs::~TRawOutputs() {
  for (const TOutput& output : FOutputs) {
    if (output.Aside) std::remove(output.Written.c_str());
  }
}

TRawOutputs::TCheck TRawOutputs::Prepare(const std::vector<std::string>& AInputs,
                                         const std::vector<std::string>& AOutputs,
                                         encoder::TExistingOutput AExisting, std::string& AMessage) {
  // Cleared first, so a refused or skipped run leaves nothing for WrittenName, Settle or the
  // destructor.
  FOutputs.clear();
  std::vector<TOutput> outputs;
  bool skip = false;
  for (size_t index = 0; index < AOutputs.size(); ++index) {
    const std::string& name = AOutputs[index];
    TOutput output{name, name, false, false};
    // URLs are never statted and are handled like devices: they are written where named and are
    // not checked against the inputs.
    const TFound found = NamesAUrl(name) ? TFound::Device : FoundAt(name);
    if (found == TFound::Folder) {
      AMessage = name + " is a folder";
      return TCheck::Refused;
    }
    if (found != TFound::Device) {
      if (auto conflict = Conflict(name, index, AInputs, AOutputs)) {
        AMessage = *conflict;
        return TCheck::Refused;
      }
      output.Aside = true;
      output.Replace = found == TFound::File && AExisting == encoder::TExistingOutput::Overwrite;
    }
    // This comes after the conflict check, so an existing file that is also an input is reported
    // as an input.
    if (found == TFound::File && AExisting == encoder::TExistingOutput::Refuse) {
      AMessage = RefusedExistingText(name + " exists");
      return TCheck::Refused;
    }
    if (found == TFound::File && AExisting == encoder::TExistingOutput::Skip) {
      AMessage = name + " exists";
      // The loop goes on, so a later folder or conflict still refuses the run instead of skipping
      // it.
      skip = true;
    }
    outputs.push_back(std::move(output));
  }
  if (skip) return TCheck::Skip;
  for (TOutput& output : outputs) {
    // Hidden names are chosen only after every output has passed.
    if (output.Aside) output.Written = encoder::TemporaryName(output.Final);
  }
  FOutputs = std::move(outputs);
  return TCheck::Ready;
}

std::string TRawOutputs::NamedAsFinal(std::string AText) const {
  for (const TOutput& output : FOutputs) {
    // Outputs written in place have Written equal to Final and are left out.
    if (output.Written != output.Final) AText = encoder::NamedAsFinal(std::move(AText), output.Written, output.Final);
  }
  return AText;
}

std::vector<std::string> TRawOutputs::Folders() const {
  std::set<std::string> folders;
  for (const TOutput& output : FOutputs) {
    if (!output.Aside) continue;
    const std::string folder = std::filesystem::path(output.Final).parent_path().string();
    // A bare file name has an empty parent path, which stands for the current folder ".".
    folders.insert(folder.empty() ? "." : folder);
  }
  return {folders.begin(), folders.end()};
}

std::vector<encoder::TSettledOutput> TRawOutputs::Settle(const encoder::TTerminateInfo& AInfo) {
  std::vector<encoder::TSettledOutput> settled;
  encoder::TTerminateInfo info = AInfo;
  info.ExceptionMsg = NamedAsFinal(AInfo.ExceptionMsg);
  for (TOutput& output : FOutputs) {
    if (!output.Aside) continue;
    settled.push_back(encoder::SettleOutput(output.Written, output.Final, output.Replace, info));
    // Once settled, the hidden name is no longer deleted by the destructor.
    output.Aside = false;
  }
  return settled;
}

}  // namespace cli
