#include "toolkit/command_line.h"

#include <gtest/gtest.h>

namespace quorvex {
namespace {

using Action = CommandLine::Action;

TEST(CommandLineTest, ReadsEachOptionAndTheFirstThingThatIsWrong) {
  struct Case {
    std::vector<std::string> arguments;
    Action action;
    std::string directory;
    std::string error;
  };
  const Case cases[] = {
      {{}, Action::Run, "", ""},
      {{"--check"}, Action::Check, "", ""},
      {{"-C", "/games/one"}, Action::Run, "/games/one", ""},
      {{"-C/games/one"}, Action::Run, "/games/one", ""},
      {{"--directory=/games/two", "--check"}, Action::Check, "/games/two", ""},
      {{"--directory", "/games/two"}, Action::Run, "/games/two", ""},
      {{"-h"}, Action::Help, "", ""},
      {{"--version"}, Action::Version, "", ""},
      {{"-V"}, Action::Version, "", ""},
      // --help and --version work wherever they stand, whatever else is on the line.
      {{"--check", "somewhere", "--help"}, Action::Help, "", ""},
      {{"--frobnicate", "-V"}, Action::Version, "", ""},
      {{"--version", "--help"}, Action::Help, "", ""},
      {{"--frobnicate"}, Action::UsageError, "", "unknown option '--frobnicate'"},
      {{"--frob=1"}, Action::UsageError, "", "unknown option '--frob'"},
      {{"-x"}, Action::UsageError, "", "unknown option '-x'"},
      {{"--check=yes"}, Action::UsageError, "", "unknown option '--check'"},
      {{"somewhere"}, Action::UsageError, "", "unexpected argument 'somewhere'"},
      {{"--check", "somewhere", "else"}, Action::UsageError, "", "unexpected argument 'somewhere'"},
      {{"-C"}, Action::UsageError, "", "option '-C' needs a directory"},
      {{"--directory"}, Action::UsageError, "", "option '--directory' needs a directory"},
      {{"--frobnicate", "somewhere"}, Action::UsageError, "", "unknown option '--frobnicate'"},
      // An unknown letter in a cluster is named by itself, not by the word before the cluster.
      {{"--check", "-xy"}, Action::UsageError, "", "unknown option '-x'"},
      {{"--directory=/tmp", "-x/"}, Action::UsageError, "", "unknown option '-x'"},
      {{"--directory", "/tmp", "-yx"}, Action::UsageError, "", "unknown option '-y'"},
      {{"--check=yes", "-x"}, Action::UsageError, "", "unknown option '--check'"},
      // An empty directory, as an unset variable gives, is no directory: never the current one.
      {{"-C", ""}, Action::UsageError, "", "option '-C' needs a directory"},
      {{"--check", "-C", ""}, Action::UsageError, "", "option '-C' needs a directory"},
      {{"--directory="}, Action::UsageError, "", "option '--directory' needs a directory"},
      {{"--directory", "", "--check"}, Action::UsageError, "", "option '--directory' needs a directory"},
      {{"-C", "", "-C", "/games/one"}, Action::UsageError, "", "option '-C' needs a directory"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& a : c.arguments) shown += a + " ";
    const CommandLine line = parseCommandLine(c.arguments);
    EXPECT_EQ(line.action, c.action) << shown;
    if (c.action != Action::UsageError && !c.directory.empty()) {
      EXPECT_EQ(line.directory, c.directory) << shown;
    }
    EXPECT_EQ(line.error, c.error) << shown;
  }
}

const ProgramSummary kConverter{"converter", "0.17", "0.18", "the player, King, mail, quest, drinks, market and wanted files, and QUORVEX.CFG.", "1.0.0"};

TEST(CommandLineTest, TheTextsNameTheProgramItsVersionsAndEveryOption) {
  const std::string usage = usageText(kConverter);
  EXPECT_TRUE(usage.starts_with("Usage: converter [OPTION]...\nTakes a Quorvex game from version 0.17 to 0.18: "));
#ifdef _WIN32
  // Windows has no manual pages, and no signals: the README, /? and the interrupt's one status.
  const char* const hostLines[] = {"-h, --help, /?", "README", "130    ended by Ctrl-C, Ctrl-Break"};
#else
  const char* const hostLines[] = {"man converter", "128+S  ended by signal S"};
#endif
  for (const char* line : hostLines) EXPECT_NE(usage.find(line), std::string::npos) << line;
  for (const char* option : {"-C, --directory=DIR", "--check", "-h, --help", "-V, --version", "Exit status:"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(versionText(kConverter), "converter 1.0.0\nConverts a Quorvex game from version 0.17 to 0.18.\n");
  EXPECT_EQ(usageErrorText(kConverter, "unknown option '--frobnicate'"),
            "converter: unknown option '--frobnicate'\nTry 'converter --help'.\n");
}

}  // namespace
}  // namespace quorvex
