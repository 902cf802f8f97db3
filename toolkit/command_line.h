// The command line both programs take, GNU style: -h/--help, -V/--version, -C DIR/--directory=DIR and
// --check. With no arguments a program runs as it always did.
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
  std::string error;      // the first line of a usage error, without the program's name
};

// Reads the arguments (argv without the program's name). --help and --version win wherever they
// stand, as GNU programs have it; otherwise the first thing that is wrong is the error.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// What a program tells about itself in its usage text and its version lines.
struct ProgramSummary {
  std::string_view name;         // "converter"
  std::string_view fromVersion;  // "0.17"
  std::string_view toVersion;    // "0.18"
  std::string_view changes;      // what it changes, for the usage text: a few words per line
  std::string_view version;      // the project's version, from the build
};

std::string usageText(const ProgramSummary& program);
std::string versionText(const ProgramSummary& program);
// The two lines of a usage error: "converter: <error>" and "Try 'converter --help'.".
std::string usageErrorText(const ProgramSummary& program, std::string_view error);

}  // namespace quorvex
