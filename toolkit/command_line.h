// The command line both programs take, GNU style: -h/--help, -V/--version, -C DIR/--directory=DIR,
// --check, --backup=DIR, --restore=DIR, --answers=FILE, --defaults and --save-answers=FILE. With no arguments a program runs as it always did.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvex {

struct CommandLine {
  enum class Action {
    Run,         // the whole run, in the game directory
    Check,       // look at the game and report, changing nothing
    Help,        // the usage text
    Version,     // the program's version
    UsageError,  // `error` says what is wrong
  };
  Action action = Action::Run;
  std::string directory;  // the game directory from -C, or empty for the current one
  std::string backup;     // --backup=DIR: where the run keeps the old files, or empty
  std::string restore;    // --restore=DIR: the backup that the program puts back, or empty
  std::string answers;    // --answers=FILE: the answers by option number, or empty
  bool defaults = false;  // --defaults: every question the answers leave out takes its default
  std::string saveAnswers;  // --save-answers=FILE: where a run that committed keeps its answers, or empty
  std::string gameVersion;  // --game-version=VERSION: the game's version as the operator gives it, or empty
  std::string error;      // the first line of a usage error, without the program's name
};

// Reads the arguments (argv without the program's name). --help and --version win wherever they
// stand, as GNU programs have it; otherwise the first thing that is wrong is the error.
// `gameVersions` are the versions --game-version may name: the two the program converts between.
CommandLine parseCommandLine(const std::vector<std::string>& arguments,
                             const std::vector<std::string_view>& gameVersions = {});

// What a program tells about itself in its usage text and its version lines.
struct ProgramSummary {
  std::string_view installedName;  // "quorvex-converter": its file's name when installed, and its manual page's
  std::string_view fromVersion;    // "0.17"
  std::string_view toVersion;      // "0.18"
  // What it changes, for the usage text, wrapped by hand to 80 columns: its first line follows the
  // 49 columns of "Takes a Quorvex game from version 0.17 to 0.18: ".
  std::string_view changes;
  std::string_view version;        // the project's version, from the build
};

// The name a program goes by in its texts: the last part of the path it was started under (argv[0]),
// without ".exe" on Windows, so that the texts fit whatever its file is called; the installed name
// where that path names nothing (an empty argv[0], or one that ends in a separator).
std::string programName(std::string_view startedAs, std::string_view installedName);

// The texts, each naming the program `name` (programName's answer).
std::string usageText(const ProgramSummary& program, std::string_view name);
std::string versionText(const ProgramSummary& program, std::string_view name);
// The two lines of a usage error: "NAME: <error>" and "Try 'NAME --help'.".
std::string usageErrorText(std::string_view name, std::string_view error);

// A word as the host's command line takes it back: as it is where it holds nothing the shell reads
// otherwise, else quoted (in single quotes on POSIX, double quotes on Windows).
std::string shellWord(std::string_view word);

}  // namespace quorvex
