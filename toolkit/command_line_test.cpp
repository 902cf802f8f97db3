/*
 * Pins down how the command line is parsed, how a word is quoted for the host's shell, which name
 * the program goes by, and what the usage, version and error texts say. Most checks are tables of
 * input and expected result walked by a loop, with the input streamed into the message so that a
 * failure tells which row it was. Rows and lines that depend on the host stand under _WIN32, so
 * each host checks its own rules for paths, quoting and help. Nothing here touches a disk or a
 * console: the functions under test take strings and give back values.
 */
#include "toolkit/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quorvex {
namespace {

using Action = CommandLine::Action;

TEST(CommandLineTest, ReadsEachOptionAndTheFirstThingThatIsWrong) {
  // An empty directory means that the row does not compare it, while an empty error is compared
  // and demands that there is none.
  struct Case {
    std::vector<std::string> arguments;
    Action action;
    std::string directory;
    std::string error;
  };
  // Where several things are wrong, the leftmost is reported: "--check=yes -x" names '--check',
  // not '-x'. An option that takes no value is unknown when given one, and the message cuts it
  // before the '='. Two options that exclude each other are named in a fixed order, not as typed:
  // "--save-answers=b --restore=a" still names '--restore' first.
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
      {{"--backup=/old"}, Action::Run, "", ""},
      {{"--check", "--backup", "../old"}, Action::Check, "", ""},
      {{"--restore=old", "-C", "/games/one"}, Action::Run, "/games/one", ""},
      {{"--backup="}, Action::UsageError, "", "option '--backup' needs a directory"},
      {{"--restore"}, Action::UsageError, "", "option '--restore' needs a directory"},
      {{"--backup=a", "--restore=a"}, Action::UsageError, "", "options '--backup' and '--restore' do not go together"},
      {{"--answers=a.txt", "--defaults", "--save-answers=b.txt"}, Action::Run, "", ""},
      {{"--check", "--answers", "a.txt"}, Action::Check, "", ""},
      {{"--defaults"}, Action::Run, "", ""},
      {{"--answers="}, Action::UsageError, "", "option '--answers' needs a file"},
      {{"--answers"}, Action::UsageError, "", "option '--answers' needs a file"},
      {{"--save-answers="}, Action::UsageError, "", "option '--save-answers' needs a file"},
      {{"--save-answers"}, Action::UsageError, "", "option '--save-answers' needs a file"},
      {{"--defaults=yes"}, Action::UsageError, "", "unknown option '--defaults'"},
      {{"--restore=a", "--answers=b"}, Action::UsageError, "", "options '--restore' and '--answers' do not go together"},
      {{"--restore=a", "--defaults"}, Action::UsageError, "", "options '--restore' and '--defaults' do not go together"},
      {{"--save-answers=b", "--restore=a"}, Action::UsageError, "",
       "options '--restore' and '--save-answers' do not go together"},
  };
  for (const Case& c : cases) {
    // The arguments joined by spaces, only for the failure message; an empty argument shows there
    // as nothing but an extra space.
    std::string shown;
    for (const auto& a : c.arguments) shown += a + " ";
    const CommandLine line = parseCommandLine(c.arguments);
    EXPECT_EQ(line.action, c.action) << shown;
    // After a usage error the directory is left open: "--directory=/tmp -x/" may or may not have
    // stored /tmp, and a caller must not count on either.
    if (c.action != Action::UsageError && !c.directory.empty()) {
      EXPECT_EQ(line.directory, c.directory) << shown;
    }
    EXPECT_EQ(line.error, c.error) << shown;
  }
  // The table has no column for the values of these options, so they are checked one by one. The
  // path must come back as typed, with its "..", not resolved.
  EXPECT_EQ(parseCommandLine({"--check", "--backup", "../old"}).backup, "../old");
  EXPECT_EQ(parseCommandLine({"--restore=old"}).restore, "old");
  // Each of the two directories has its own field: one given for a restore must not turn up as a
  // backup.
  EXPECT_EQ(parseCommandLine({"--restore=old"}).backup, "");
  // One call takes a value as the next word and one after '=', so both forms are checked side by
  // side.
  const CommandLine answered = parseCommandLine({"--answers", "a.txt", "--save-answers=b.txt"});
  EXPECT_EQ(answered.answers, "a.txt");
  EXPECT_EQ(answered.saveAnswers, "b.txt");
  EXPECT_FALSE(answered.defaults);
  EXPECT_TRUE(parseCommandLine({"--defaults"}).defaults);
}

// The command the end of a run tells, as the host's shell takes each word back.
TEST(CommandLineTest, AWordForTheShellIsQuotedWhereItHoldsWhatTheShellReads) {
#ifdef _WIN32
  // A backslash alone calls for no quotes, but a space or '&' does, since cmd would split the word
  // or end the command there. The empty word needs its quotes to remain a word at all.
  const std::pair<std::string, std::string> cases[] = {
      {"..\\old", "..\\old"}, {"D:\\Quorvex old", "\"D:\\Quorvex old\""}, {"a&b", "\"a&b\""}, {"", "\"\""}};
#else
  // Nothing can be escaped inside single quotes, so a quote in the word closes them, stands
  // escaped outside and opens them again: it's becomes 'it'\''s'. Quotes around $HOME and a* keep
  // the shell from expanding them.
  const std::pair<std::string, std::string> cases[] = {
      {"../old-0.17", "../old-0.17"}, {"/srv/old game", "'/srv/old game'"}, {"it's", "'it'\\''s'"},
      {"$HOME", "'$HOME'"}, {"a*", "'a*'"}, {"", "''"}};
#endif
  for (const auto& [word, shown] : cases) EXPECT_EQ(shellWord(word), shown) << word;
}

TEST(CommandLineTest, TheProgramGoesByTheLastPartOfThePathItWasStartedUnder) {
  struct Case {
    std::string startedAs;
    std::string name;
  };
  // On Windows both slashes and the colon of a drive end a directory part, and ".exe" is dropped
  // in upper or lower case, but only at the end and only when something is left: "C:foo.Exe" gives
  // "foo", while ".exe" stays whole.
  const Case cases[] = {
      {"/usr/bin/quorvex-converter", "quorvex-converter"},
      {"./converter", "converter"},
      {"foo", "foo"},
      {"build/converter/my converter", "my converter"},
      {"/opt/q.v2/tool", "tool"},
      // Nothing to go by: the installed name.
      {"", "quorvex-converter"},
      {"/usr/bin/", "quorvex-converter"},
#ifdef _WIN32
      {"C:\\Games\\Quorvex\\quorvex-converter.exe", "quorvex-converter"},
      {"Z:/build/converter/converter.exe", "converter"},
      {"..\\tools/FOO.EXE", "FOO"},
      {"C:foo.Exe", "foo"},
      {"converter", "converter"},
      {"converter.exe.bak", "converter.exe.bak"},
      {".exe", ".exe"},
      {"C:\\Games\\", "quorvex-converter"},
#else
      // A backslash and ".exe" are part of a POSIX file's name.
      {"/tmp/foo.exe", "foo.exe"},
      {"dir/a\\b", "a\\b"},
#endif
  };
  for (const Case& c : cases) {
    // The second argument is the name to fall back on when the path is empty or ends in a
    // separator.
    EXPECT_EQ(programName(c.startedAs, "quorvex-converter"), c.name) << c.startedAs;
  }
}

// The two middle versions are the game's, before and after the conversion; the last is the
// program's own, which the version text puts beside its name.
const ProgramSummary kConverter{"quorvex-converter", "0.17", "0.18",
                                "converts the files under DATA,\nand asks for the new settings of QUORVEX.CFG.", "1.0.0"};

TEST(CommandLineTest, TheTextsNameTheProgramItsVersionsAndEveryOption) {
  // The name differs from the installed one in kConverter on purpose: the checks below can then
  // tell which of the two each line of the text uses.
  const std::string usage = usageText(kConverter, "converter");
  EXPECT_TRUE(usage.starts_with("Usage: converter [OPTION]...\nTakes a Quorvex game from version 0.17 to 0.18: "));
  EXPECT_NE(usage.find("one a line: converter < answers.txt\n"), std::string::npos);
#ifdef _WIN32
  // Windows has no manual pages, and no signals: the README, /? and the interrupt's one status.
  const char* const hostLines[] = {"-h, --help, /?", "README", "130 Ctrl-C, Ctrl-Break or a closed window"};
#else
  // The manual page keeps its installed name whatever the program is called.
  const char* const hostLines[] = {"The manual page: man quorvex-converter\n", "128+S ended by signal S"};
#endif
  for (const char* line : hostLines) EXPECT_NE(usage.find(line), std::string::npos) << line;
  // These must stand in the text on every host; the Windows line "-h, --help, /?" still contains
  // "-h, --help".
  for (const char* option : {"-C, --directory=DIR", "--check", "--backup=DIR", "--restore=DIR", "--answers=FILE",
                             "--defaults", "--save-answers=FILE", "-h, --help",
                             "-V, --version", "Exit status:"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
  // A console window of 80 by 25 keeps the whole text on its screen above the closing wait, and no
  // line wraps there.
  EXPECT_LE(std::count(usage.begin(), usage.end(), '\n'), 24);
  std::size_t start = 0;
  // The start moves past the line end before the next search; the other way round, find would give
  // the same line end for ever. The difference of the two is the length without the line end, so a
  // line of exactly 80 passes.
  for (std::size_t end = usage.find('\n'); end != std::string::npos; start = end + 1, end = usage.find('\n', start)) {
    EXPECT_LE(end - start, 80u) << usage.substr(start, end - start);
  }
  EXPECT_EQ(versionText(kConverter, "converter"), "converter 1.0.0\nConverts a Quorvex game from version 0.17 to 0.18.\n");
  // The hint repeats the name the program was called by, so that the operator can type it as
  // shown.
  EXPECT_EQ(usageErrorText("converter", "unknown option '--frobnicate'"),
            "converter: unknown option '--frobnicate'\nTry 'converter --help'.\n");
}

}  // namespace
}  // namespace quorvex
