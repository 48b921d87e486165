/*
 * Turns the converter's command-line arguments into a TCliCommand, or gives false with the first
 * problem described in AError. ParseCommandLine resets the command and answers --help or --version
 * at once. It then picks the mode from the first argument: --raw, --list-profiles, --info, or
 * otherwise profile mode. Raw mode keeps an ordered list of steps in which each --opt and --join
 * waits for the next -i or -o. Profile mode gathers switches, options that take a value, and file
 * names. Both modes share the helpers for logging arguments and for -y/-n, which report Yes, No or
 * Error so the caller knows whether the argument was used up. UsageText is the help text those
 * modes follow.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <cstdlib>

#include "platform/language_codes.h"

namespace cli {

namespace {

// The argument after AArgs[AIndex], moving AIndex onto it; false when there is none.
bool NextValue(const std::vector<std::string>& AArgs, size_t& AIndex, std::string& AValue) {
  // AIndex moves only when a following argument exists, so on failure it still points at the
  // option that asked for the value.
  if (AIndex + 1 >= AArgs.size()) return false;
  AValue = AArgs[++AIndex];
  return true;
}

// A whole number of decimal digits that fits an int; -1 for anything else.
int Count(const std::string& AText) {
  // Nine digits cap the value at 999999999, which is below the int maximum, so atoi cannot
  // overflow. "007" gives 7 and "0" gives 0, while "", "-1", "1x" and "1234567890" all give -1.
  if (AText.empty() || AText.size() > 9 || AText.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::atoi(AText.c_str());
}

// Whether AText is "name=value" with a name.
bool IsAssignment(const std::string& AText) {
  const size_t equals = AText.find('=');
  // equals > 0 refuses "=x" but accepts "a=" with an empty value.
  return equals != std::string::npos && equals > 0;
}

// Yes means the argument, and any value it takes, was used up; Error means AError has been set.
enum class TTaken { No, Yes, Error };

// Takes a logging argument at AArgs[AIndex] (--log LEVEL, --log-file FILE, -v).
TTaken TakeLogArgument(const std::vector<std::string>& AArgs, size_t& AIndex, TLogSettings& ALog, std::string& AError) {
  const std::string& arg = AArgs[AIndex];
  if (arg == "-v") {
    ALog.ToStandardError = true;
    return TTaken::Yes;
  }
  if (arg != "--log" && arg != "--log-file") return TTaken::No;
  std::string value;
  // An empty value is refused even though it was used up; the caller stops on the error anyway.
  if (!NextValue(AArgs, AIndex, value) || value.empty()) {
    AError = arg + (arg == "--log" ? " needs a level" : " needs a file name");
    return TTaken::Error;
  }
  (arg == "--log" ? ALog.Level : ALog.FileName) = value;
  return TTaken::Yes;
}

// Takes -y or -n at AArg; an error when the other one was given too.
TTaken TakeExistingFlag(const std::string& AArg, TExistingFlags& AFlags, std::string& AError) {
  if (AArg != "-y" && AArg != "-n") return TTaken::No;
  (AArg == "-y" ? AFlags.Overwrite : AFlags.SkipExisting) = true;
  // Both flags build up over the whole command: "-y -y" passes, but -y and -n in either order both
  // end up set and reach the error.
  if (!AFlags.Overwrite || !AFlags.SkipExisting) return TTaken::Yes;
  AError = "-y (replace existing outputs) and -n (skip them) exclude each other";
  return TTaken::Error;
}

// The loop starts at 1 to skip the "--raw" that chose this mode. Steps keep the order given, each
// with its kind, name, value and join flag.
bool ParseRaw(const std::vector<std::string>& AArgs, TCliCommand& ACommand, std::string& AError) {
  bool pendingStep = false;  // options or --join waiting for their -i or -o
  bool join = false;
  for (size_t i = 1; i < AArgs.size(); ++i) {
    const std::string& arg = AArgs[i];
    std::string value;
    // arg was bound before i could move, so TakeExistingFlag still sees the original argument.
    // When logging returns No, i has not moved.
    TTaken taken = TakeLogArgument(AArgs, i, ACommand.Log, AError);
    if (taken == TTaken::No) taken = TakeExistingFlag(arg, ACommand.Existing, AError);
    if (taken == TTaken::Error) return false;
    if (taken == TTaken::Yes) continue;
    if (arg == "--opt") {
      if (!NextValue(AArgs, i, value) || !IsAssignment(value)) {
        AError = "--opt needs name=value";
        return false;
      }
      const size_t equals = value.find('=');
      // The text is split at the first '=', so "metadata=title=a" gives the name "metadata" and
      // the value "title=a". An option step never carries a join.
      ACommand.Steps.push_back({TCliStep::TKind::Option, value.substr(0, equals), value.substr(equals + 1), false});
      pendingStep = true;
    } else if (arg == "--join") {
      join = true;
      pendingStep = true;
    } else if (arg == "-i" || arg == "-o") {
      if (!NextValue(AArgs, i, value) || value.empty()) {
        AError = arg + " needs a file name";
        return false;
      }
      const bool input = arg == "-i";
      // --join may come before an -i only if an -o comes first, so "--join -i a" is refused here.
      if (input && join) {
        AError = "--join applies to an output (-o)";
        return false;
      }
      ACommand.Steps.push_back({input ? TCliStep::TKind::Input : TCliStep::TKind::Output, {}, value, join});
      ++(input ? ACommand.InputCount : ACommand.OutputCount);
      // Clearing join and pendingStep here makes them apply to this one input or output only.
      join = false;
      pendingStep = false;
    } else {
      AError = "unknown argument \"" + arg + "\"";
      return false;
    }
  }
  // A trailing --opt or --join would apply to nothing. For example, "-i a -o b --opt x=1" fails
  // here.
  if (pendingStep) {
    AError = "--opt and --join must be followed by the -i or -o they apply to";
    return false;
  }
  // "--raw -i a.mp4" alone fails here for lack of an output.
  if (ACommand.InputCount == 0 || ACommand.OutputCount == 0) {
    AError = "at least one input (-i) and one output (-o) are needed";
    return false;
  }
  return true;
}

// "K/N" with 0 <= K < N.
bool ParseShard(const std::string& AText, TShard& AShard) {
  // The text is split at the first slash. "2/4" gives Index 2 and Count 4; "4/4" fails Index <
  // Count; "/3", "1/" and "1/2/3" fail because Count returns -1 for a missing or non-digit part.
  const size_t slash = AText.find('/');
  if (slash == std::string::npos) return false;
  AShard.Index = Count(AText.substr(0, slash));
  AShard.Count = Count(AText.substr(slash + 1));
  return AShard.Index >= 0 && AShard.Count > 0 && AShard.Index < AShard.Count;
}

// "deu,en,French": each language of the list as its ISO 639-2/T code; an
// unknown one is named in AError.
bool ParseLanguages(const std::string& AList, std::vector<std::string>& ACodes, std::string& AError) {
  // Clearing first means a repeated --lang replaces the earlier list instead of adding to it.
  ACodes.clear();
  size_t from = 0;
  // The <= lets the text after the last comma be read. For "de,en", "de" is read from 0, then "en"
  // from 3 with comma clamped to 5. from then becomes 6 and the loop ends. An empty item, as from
  // a trailing comma, goes to NormaliseLanguage like any other.
  while (from <= AList.size()) {
    const size_t comma = std::min(AList.find(',', from), AList.size());
    const std::string item = AList.substr(from, comma - from);
    const std::string code = platform::NormaliseLanguage(item);
    if (code.empty()) {
      AError = "--lang: unknown language \"" + item + "\" (give ISO 639 codes such as de, deu or ger, or English names)";
      return false;
    }
    ACodes.push_back(code);
    from = comma + 1;
  }
  return true;
}

// Only these three exact lowercase words are accepted; any other text leaves AMode as it was.
bool ParseSubtitleMode(const std::string& AText, encoder::TSubtitleMode& AMode) {
  if (AText == "none") AMode = encoder::TSubtitleMode::None;
  else if (AText == "foreign") AMode = encoder::TSubtitleMode::Foreign;
  else if (AText == "all") AMode = encoder::TSubtitleMode::All;
  else return false;
  return true;
}

// One option of profile mode that takes a value; false with AError set when it is refused.
bool TakeProfileOption(const std::string& AName, const std::string& AValue, TProfileCommand& ACommand,
                       std::string& AError) {
  // A repeated -p, -o or -j replaces the earlier value, while --set and --files-from build up
  // lists.
  if (AName == "-p") {
    ACommand.Profile = AValue;
  } else if (AName == "-o") {
    ACommand.OutputFolder = AValue;
  } else if (AName == "-j") {
    // Count's -1 for non-digits and its 0 for "0" are both refused by < 1.
    ACommand.Jobs = Count(AValue);
    if (ACommand.Jobs < 1) AError = "-j needs a whole number of tasks, at least 1";
  } else if (AName == "--set") {
    if (!IsAssignment(AValue)) AError = "--set needs name=value";
    ACommand.Sets.push_back(AValue);
  } else if (AName == "--files-from" || AName == "--files-from0") {
    ACommand.FilesFrom.push_back({AValue, AName == "--files-from0"});
  } else if (AName == "--shard") {
    if (!ParseShard(AValue, ACommand.Shard)) AError = "--shard needs K/N with 0 <= K < N";
  } else if (AName == "--lang") {
    // LanguagesGiven is true only when every item of the list was recognised.
    ACommand.LanguagesGiven = ParseLanguages(AValue, ACommand.Tracks.Languages, AError);
  } else if (AName == "--subs") {
    if (!ParseSubtitleMode(AValue, ACommand.Tracks.Subtitles)) AError = "--subs needs none, foreign or all";
  }
  // Success is read from AError alone, so this works only when AError arrives empty.
  return AError.empty();
}

// The switch of profile mode that AArg names; null for any other argument.
bool* FlagNamed(const std::string& AArg, TProfileCommand& ACommand) {
  if (AArg == "--dry-run") return &ACommand.DryRun;
  if (AArg == "-q") return &ACommand.Quiet;
  if (AArg == "--json") return &ACommand.Json;
  if (AArg == "--no-copy") return &ACommand.NoCopy;
  if (AArg == "--all-audio") return &ACommand.Tracks.AllAudio;
  if (AArg == "--burn") return &ACommand.Tracks.Burn;
  return nullptr;
}

// The loop starts at 0 because no mode word comes before profile-mode arguments.
bool ParseProfileMode(const std::vector<std::string>& AArgs, TCliCommand& ACommand, std::string& AError) {
  ACommand.Mode = TCliCommand::TMode::Profile;
  TProfileCommand& conversion = ACommand.Conversion;
  bool optionsEnded = false;  // after "--" every argument is a file
  for (size_t i = 0; i < AArgs.size(); ++i) {
    const std::string& arg = AArgs[i];
    // An empty argument or one without a leading '-' is a file, and after "--" so is "-x". A lone
    // "-" is not a file here and is refused as unknown.
    if (optionsEnded || arg.empty() || arg[0] != '-') {
      conversion.Files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (bool* flag = FlagNamed(arg, conversion)) {
      *flag = true;
      continue;
    }
    TTaken taken = TakeLogArgument(AArgs, i, ACommand.Log, AError);
    if (taken == TTaken::No) taken = TakeExistingFlag(arg, conversion.Existing, AError);
    if (taken == TTaken::Error) return false;
    if (taken == TTaken::Yes) continue;
    // This list must match the names TakeProfileOption handles. An option added there but not here
    // is refused as unknown.
    if (arg != "-p" && arg != "-o" && arg != "-j" && arg != "--set" && arg != "--files-from" &&
        arg != "--files-from0" && arg != "--shard" && arg != "--lang" && arg != "--subs") {
      AError = "unknown argument \"" + arg + "\"";
      return false;
    }
    std::string value;
    // The value is taken as it stands even when it starts with '-', so "-o -q" makes "-q" the
    // output folder.
    if (!NextValue(AArgs, i, value) || value.empty()) {
      AError = arg + " needs a value";
      return false;
    }
    if (!TakeProfileOption(arg, value, conversion, AError)) return false;
  }
  // These checks come after the loop, so options and files may appear in any order.
  if (conversion.Profile.empty() || conversion.OutputFolder.empty()) {
    AError = "a conversion needs a profile (-p) and an output folder (-o)";
    return false;
  }
  if (conversion.Files.empty() && conversion.FilesFrom.empty()) {
    AError = "no input files (give them on the command line or with --files-from)";
    return false;
  }
  return true;
}

}  // namespace

const char* UsageText() {
  return "usage: vaskconverter-cli -p PROFILE -o OUTDIR [-j N] [-y | -n] [-q] [--json]\n"
         "                         [--set name=value ...] [--files-from LIST] [--files-from0 LIST]\n"
         "                         [--shard K/N] [--no-copy] [--dry-run] [--lang LIST] [--all-audio]\n"
         "                         [--subs none|foreign|all] [--burn] [LOGGING] FILE...\n"
         "       vaskconverter-cli --list-profiles\n"
         "       vaskconverter-cli --info FILE...\n"
         "       vaskconverter-cli --raw [-y | -n] [LOGGING] [--opt name=value ...] -i INPUT\n"
         "                         [[--opt name=value ...] -i INPUT ...]\n"
         "                         [--opt name=value ...] [--join] -o OUTPUT [...]\n"
         "       vaskconverter-cli --help | -h | --version\n"
         "PROFILE: a file name in profile/, a path to a .pf file or an English title.\n"
         "--set overrides vbitrate, framerate, size, abitrate, samplerate or channels.\n"
         "framerate is a ceiling from 1 to 240: whole, a decimal (29.97 is the NTSC\n"
         "30000/1001) or a fraction (30000/1001).\n"
         "A stream the device already plays is copied unchanged, unless --no-copy\n"
         "is given or --set changes one of its values.\n"
         "--lang LIST: the languages understood, most wanted first, comma-separated\n"
         "(de, deu, ger or German; default: the locale's). Each film keeps the sound\n"
         "track in the first of them it has (else the one it marks default), with\n"
         "--all-audio every sound track in a listed language. --subs: none, foreign\n"
         "(default: forced subtitles in the sound's language, and those of the first\n"
         "language when the sound is in another) or all (every listed language);\n"
         "subtitle files beside the\n"
         "film (film.en.srt, film.de.forced.ass) count too. --burn draws the chosen\n"
         "subtitle into the picture (always done where the output holds none).\n"
         "-j N converts at most N files at once (default: one a core). LIST: one\n"
         "path a line (blank lines skipped), or NUL-separated with --files-from0\n"
         "(find -print0); - for standard input. --shard K/N converts only the files\n"
         "whose position in the whole list (from 0) leaves remainder K divided by N.\n"
         "An output that exists is replaced with -y (by a complete conversion\n"
         "only), skipped with -n, and otherwise refused. --dry-run prints the\n"
         "plan (each file's output and task records) and opens nothing for writing.\n"
         "Standard output holds one line a file (done:, failed:, skipped:, stopped:;\n"
         "a done file whose input was damaged ends in \"; done with damage: N pictures\n"
         "repaired\" or \"; copied with damage: N packets (...)\"; tracks left out follow as\n"
         "\"; left out: film.de.srt (its times cannot be read)\"),\n"
         "or with --json one JSON object a file; progress goes to standard error,\n"
         "none with -q. Control characters in names are shown as \\xHH.\n"
         "Each --opt applies to the next -i or -o. --join makes the next output\n"
         "a join of all inputs. Raw mode takes -y and -n as profile mode does\n"
         "(-n skips the run) and never writes over one of its inputs.\n"
         "LOGGING: --log LEVEL (quiet, panic, fatal, error, warning, info, verbose\n"
         "or debug; default error), --log-file FILE, -v (the log to standard error).\n"
         "Exit status: 0 every file converted or skipped, 1 some file failed,\n"
         "2 a usage error, 128 + N stopped by signal N (130 for Ctrl-C).\n";
}

bool ParseCommandLine(const std::vector<std::string>& AArgs, TCliCommand& ACommand, std::string& AError) {
  // Resetting the command keeps fields from an earlier parse out of this one. AError is not reset.
  ACommand = TCliCommand{};
  if (AArgs.empty()) {
    AError = "nothing to do";
    return false;
  }
  // --help and --version answer wherever they stand before "--".
  for (const std::string& arg : AArgs) {
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h" || arg == "--version") {
      ACommand.Mode = arg == "--version" ? TCliCommand::TMode::Version : TCliCommand::TMode::Help;
      return true;
    }
  }
  // Mode words count only in first place; a later "--raw" is an unknown argument in profile mode.
  if (AArgs[0] == "--raw") return ParseRaw(AArgs, ACommand, AError);
  if (AArgs[0] == "--list-profiles") {
    ACommand.Mode = TCliCommand::TMode::ListProfiles;
    if (AArgs.size() == 1) return true;
    AError = "--list-profiles takes no arguments";
    return false;
  }
  if (AArgs[0] == "--info") {
    ACommand.Mode = TCliCommand::TMode::Info;
    // Every argument after --info is a file name, including ones that start with '-'.
    ACommand.InfoFiles.assign(AArgs.begin() + 1, AArgs.end());
    if (!ACommand.InfoFiles.empty()) return true;
    AError = "--info needs at least one file";
    return false;
  }
  return ParseProfileMode(AArgs, ACommand, AError);
}

}  // namespace cli
