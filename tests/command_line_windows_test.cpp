// The Windows host's own part of the command line: `/?` is --help, the usage text tells what holds
// on Windows, a copy under another name goes by that name without its .exe, and -C takes a directory
// whose name is beyond the code page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/game_directory.h"
#include "testsupport/piped_run.h"

using namespace quorvex::testsupport;

namespace quorvex::test {
namespace {

std::filesystem::path fromUtf8(const std::string& text) { return std::u8string(text.begin(), text.end()); }
std::string utf8Of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

struct Program {
  std::string name;
  std::string path;
};

const std::vector<Program> kPrograms = {{"converter", CONVERTER_PATH}, {"upgrader", UPGRADER_PATH}};

TEST(WindowsCommandLine, SlashQuestionMarkIsHelpAndTheTextTellsTheWindowsHost) {
  for (const Program& program : kPrograms) {
    GameDirectory game;
    const PipedRun help = runPiped(program.path, {"--help"}, "", {.workingDirectory = game.path(), .keepInputOpen = true});
    const PipedRun slash = runPiped(program.path, {"/?"}, "", {.workingDirectory = game.path(), .keepInputOpen = true});
    EXPECT_EQ(slash.status, ExitStatus::exited(0)) << program.name;
    EXPECT_EQ(slash.output, help.output);
    EXPECT_EQ(slash.errors, "");
    EXPECT_TRUE(slash.output.starts_with("Usage: " + program.name + " [OPTION]...\n")) << slash.output;
    for (const char* line : {"-h, --help, /?", "130 Ctrl-C, Ctrl-Break or a closed window", "README"}) {
      EXPECT_NE(slash.output.find(line), std::string::npos) << program.name << ": " << line;
    }
    EXPECT_EQ(slash.output.find("\r\n"), std::string::npos) << "a pipe gets the same bytes as on POSIX";
    // Every line fits a console of 80 columns.
    for (std::size_t start = 0, end; start < slash.output.size(); start = end + 1) {
      end = std::min(slash.output.find('\n', start), slash.output.size());
      EXPECT_LE(end - start, 80u) << slash.output.substr(start, end - start);
    }
  }
}

// The texts name a copy by its file's name without ".exe", in whatever letter case, and whether it
// was started by a path with backslashes or forward slashes.
TEST(WindowsCommandLine, ACopyUnderAnotherNameGoesByThatNameWithoutItsExe) {
  struct Case {
    std::string file;
    std::string name;
  };
  const Case cases[] = {{"foo.exe", "foo"}, {"Quorvex Converter.EXE", "Quorvex Converter"}};
  for (const Case& c : cases) {
    GameDirectory copies;
    const std::filesystem::path copy = std::filesystem::path(copies.path()) / c.file;
    std::filesystem::copy_file(kPrograms[0].path, copy);
    std::string backslashed = utf8Of(copy);
    for (char& ch : backslashed) ch = ch == '/' ? '\\' : ch;
    for (const std::string& path : {utf8Of(copy), backslashed}) {
      const PipedRun help = runPiped(path, {"/?"}, "", {.workingDirectory = copies.path(), .keepInputOpen = true});
      EXPECT_TRUE(help.output.starts_with("Usage: " + c.name + " [OPTION]...\n")) << path << "\n" << help.output;
      EXPECT_NE(help.output.find("one a line: " + c.name + " < answers.txt\n"), std::string::npos) << help.output;
      const PipedRun version = runPiped(path, {"--version"}, "", {.workingDirectory = copies.path(), .keepInputOpen = true});
      EXPECT_TRUE(version.output.starts_with(c.name + " " + QUORVEX_VERSION + "\n")) << version.output;
      const PipedRun wrong = runPiped(path, {"-x"}, "", {.workingDirectory = copies.path(), .keepInputOpen = true});
      EXPECT_EQ(wrong.status, ExitStatus::exited(2));
      EXPECT_EQ(wrong.errors, c.name + ": unknown option '-x'\nTry '" + c.name + " --help'.\n");
    }
  }
}

TEST(WindowsCommandLine, DirectoryOptionTakesANameBeyondTheCodePage) {
  // Under Wine a host file name takes the characters of the host's locale: cmake/wine.sh sets this
  // where the machine has no UTF-8 locale for Wine to run under.
  if (std::getenv("QUORVEX_NO_UTF8_LOCALE") != nullptr) {
    GTEST_SKIP() << "the machine has no C.UTF-8 locale, and under the POSIX locale Wine cannot name a folder in Greek";
  }
  GameDirectory game;
  // A folder name in Greek and with the rule character: it reaches the program whole only through the
  // UTF-16 command line.
  const std::string folder = "\xce\xa0\xce\xb1\xce\xb9\xcf\x87\xce\xbd\xce\xaf\xce\xb4\xce\xb9 \xe2\x94\x80";
  const std::filesystem::path where = std::filesystem::path(game.path()) / fromUtf8(folder);
  std::filesystem::create_directories(where / "DATA");
  const std::string upgrader = kPrograms[1].path;
  const PipedRun run = runPiped(upgrader, {"-C", utf8Of(where), "--check"}, "");
  EXPECT_EQ(run.errors, "");
  EXPECT_NE(run.output.find("DATA\\USERS.DAT"), std::string::npos) << run.output;
  const PipedRun missing = runPiped(upgrader, {"-C", utf8Of(where / "elsewhere")}, "");
  EXPECT_EQ(missing.status, ExitStatus::exited(2));
  EXPECT_TRUE(missing.errors.starts_with("upgrader: cannot work in '")) << missing.errors;
  EXPECT_NE(missing.errors.find(folder), std::string::npos) << missing.errors;
  EXPECT_EQ(missing.output, "");
}

}  // namespace
}  // namespace quorvex::test
