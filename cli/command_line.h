#pragma once

// The command line of vaskconverter-cli:
//
//   vaskconverter-cli --help | -h | --version
//   vaskconverter-cli --list-profiles
//   vaskconverter-cli --info FILE...
//   vaskconverter-cli -p PROFILE -o OUTDIR [-j N] [-y | -n] [-q] [--json] [--set name=value ...]
//                     [--files-from LIST] [--files-from0 LIST] [--shard K/N] [--dry-run]
//                     [--lang LIST] [--all-audio] [--subs none|foreign|all] [--burn]
//                     [LOGGING] FILE...
//   vaskconverter-cli --raw [-y | -n] [LOGGING] [--opt name=value ...] -i INPUT
//                     [[--opt name=value ...] -i INPUT ...]
//                     [--opt name=value ...] [--join] -o OUTPUT [...]
//
// LOGGING: --log LEVEL, --log-file FILE, -v.
//
// Raw mode converts one task: the steps run in command-line order, so every
// --opt applies to the next -i or -o, as the engine's options apply to the
// next input or output it opens. --join makes the next output a join
// of all inputs.

#include <string>
#include <vector>

#include "encoder/track_preferences.h"

namespace cli {

struct TCliStep {
  enum class TKind { Option, Input, Output };
  TKind Kind = TKind::Option;
  std::string Name;   // the option's name (Option)
  std::string Value;  // the option's value, or the file name (Input, Output)
  bool Join = false;  // Output: join every input into it
};

// Where the log goes and at which level.
struct TLogSettings {
  std::string Level = "error";  // the engine logger's level (quiet .. debug)
  std::string FileName;         // --log-file; empty: no file
  bool ToStandardError = false; // -v
};

struct TShard {
  int Index = 0;  // K: this machine's remainder
  int Count = 1;  // N: the number of machines
};

// A list of input paths: one a line, or separated by NUL characters.
struct TFileList {
  std::string Path;  // "-": standard input
  bool NulSeparated = false;
};

// An output that exists already: -y replaces it (with a complete conversion
// only), -n skips its file (raw mode: the run); without either it is refused.
struct TExistingFlags {
  bool Overwrite = false;
  bool SkipExisting = false;
};

// A conversion of many files with a device profile.
struct TProfileCommand {
  std::string Profile;                  // file name in profile/, path to a .pf file, or English title
  std::string OutputFolder;
  int Jobs = 0;                         // tasks at once; 0: one a core
  std::vector<std::string> Sets;        // "name=value" texts of --set, in order
  std::vector<TFileList> FilesFrom;     // lists of input paths, in order
  TShard Shard;
  std::vector<std::string> Files;       // inputs on the command line
  bool DryRun = false;                  // print each task's records instead of converting
  TExistingFlags Existing;
  bool Quiet = false;  // -q: the result lines only
  bool Json = false;   // --json: a JSON object a file instead of the result lines
  bool NoCopy = false; // --no-copy: every stream converted, even one that fits the device
  // The sound and subtitles each film keeps (--lang, --all-audio, --subs,
  // --burn); Tracks.Languages is the locale's unless LanguagesGiven.
  encoder::TTrackPreferences Tracks;
  bool LanguagesGiven = false;
};

struct TCliCommand {
  enum class TMode { Raw, ListProfiles, Info, Profile, Help, Version };
  TMode Mode = TMode::Raw;
  TLogSettings Log;
  // Raw mode.
  std::vector<TCliStep> Steps;
  TExistingFlags Existing;
  int InputCount = 0;
  int OutputCount = 0;
  // --info.
  std::vector<std::string> InfoFiles;
  // Profile mode.
  TProfileCommand Conversion;
};

// Parses the arguments after the program name. A command line that does not
// follow the syntax above gives false and the reason in AError.
bool ParseCommandLine(const std::vector<std::string>& AArgs, TCliCommand& ACommand, std::string& AError);

// The usage text printed with a usage error and by --help.
const char* UsageText();

}  // namespace cli
