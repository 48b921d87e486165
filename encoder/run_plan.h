#pragma once

// The plan of a run, made before any file is opened: for each file of the
// list, its output name, what happens to a file already there, and its
// task's records. The window and vaskconverter-cli both plan here and only
// show and carry out the decisions.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "encoder/profile_output_records.h"
#include "encoder/track_preferences.h"

namespace encoder {

// What a run does with an output file that already exists.
enum class TExistingOutput {
  Ask,        // the host asks the user (TRunPlan::Decide) before the run starts
  Refuse,     // the file fails, naming the path
  Skip,       // the file is left out
  Overwrite,  // replaced, but only by a complete conversion
  OtherName,  // the output takes the first free "name (N).ext"
};

// What the run does with one file of the list.
enum class TPlannedAction { Convert, Skip, Fail };

struct TPlannedFile {
  size_t ListIndex = 0;  // position in the whole list
  std::string Input;
  std::string Output;                                  // the output's final name
  bool OutputExists = false;                           // a file was at Output when the run was planned
  TExistingOutput Existing = TExistingOutput::Refuse;  // when OutputExists: what happens to it
  TPlannedAction Action = TPlannedAction::Convert;
  std::string Reason;        // Skip and Fail: why, naming the file
  TFileTaskRecords Records;  // Convert: the task's records; Records.Output.FileName is Output
};

// A share of a list: the files whose position leaves remainder Index when
// divided by Count.
struct TListShare {
  int Index = 0;
  int Count = 1;
  bool Holds(size_t APosition) const {
    return Count <= 1 || static_cast<int>(APosition % static_cast<size_t>(Count)) == Index;
  }
  // How many of the positions [AFrom, ATo) the share holds.
  size_t CountIn(size_t AFrom, size_t ATo) const {
    size_t count = 0;
    for (size_t position = AFrom; position < ATo; ++position) count += Holds(position) ? 1 : 0;
    return count;
  }
};

struct TRunRequest {
  std::vector<std::string> Inputs;  // the whole list, in order
  TListShare Share;                 // the files this run converts
  std::string Folder;               // the output folder
  TOutputOptions Profile;           // ProfileOutputOptions of the device profile
  int Threads = 1;                  // each task's codec threads
  TExistingOutput Existing = TExistingOutput::Refuse;
  std::vector<int64_t> StartTimes;  // per list position, when the host has them (microseconds)
  TPassThrough PassThrough;         // which streams that fit the device are copied (PassThroughOf)
  TTrackPreferences Tracks;         // the sound and subtitles each film keeps
  // The outputs of the whole list (DistinctOutputNames), when the host has
  // them already; made by the plan otherwise.
  std::vector<std::string> Outputs;
  // The positions of the list this plan covers, [From, To): a long list is
  // planned and converted a part at a time.
  size_t From = 0;
  size_t To = static_cast<size_t>(-1);
  // Asked, on the thread that plans, before each file of the share is
  // planned: the files planned so far and the share's files in all. False
  // ends the planning there (TRunPlan::Stopped), so that a host planning on
  // a worker can report how far it got and stop between two files. Empty:
  // every file is planned.
  std::function<bool(size_t APlanned, size_t ATotal)> KeepPlanning;
};

class TRunPlan {
 public:
  // Plans ARequest: names over the whole list, then for each file of the
  // share its records (from AProbe, which is left closed) and what happens
  // to an output that exists. A file the probe cannot open, or that has no
  // audio or video stream, fails with the reason in words
  // (media/probe/probe_verdict.h), or the probe's text where there is none.
  static TRunPlan Make(TCustomDecoder& AProbe, const TRunRequest& ARequest);

  std::vector<TPlannedFile>& Files() { return FFiles; }
  const std::vector<TPlannedFile>& Files() const { return FFiles; }
  // The files whose existing output waits for the user's choice.
  std::vector<size_t> Undecided() const;
  // The user's choice for file AFile's existing output (not Ask or Refuse).
  void Decide(size_t AFile, TExistingOutput AChoice);
  // The name OtherName would give file AFile's output now.
  std::string OtherNameFor(size_t AFile) const;
  // Every file's inputs and final outputs (for refusing a log file among them).
  std::vector<std::string> Paths() const;
  // Whether any file is to be converted.
  bool AnyToConvert() const;
  // Whether TRunRequest::KeepPlanning ended the planning before the last
  // file: the plan then holds only the files before that point.
  bool Stopped() const { return FStopped; }

 private:
  void CheckOutput(TPlannedFile& AFile, TExistingOutput AExisting);
  void ApplyExisting(TPlannedFile& AFile, TExistingOutput AChoice);
  // The names a new one must avoid: the list's and every planned output.
  std::vector<std::string> TakenNames() const;

  std::vector<TPlannedFile> FFiles;
  // Inputs and outputs of the whole list, which a new name must avoid; kept
  // only when a file may take another name (Ask, OtherName).
  std::vector<std::string> FNames;
  bool FStopped = false;
};

}  // namespace encoder
