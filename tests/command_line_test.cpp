// The built programs' command line: --help and --version answer at once and touch nothing, a wrong
// command line gives its two lines and exit status 2, a copy under another name goes by that name,
// -C works in another directory, and TERM and NO_COLOR decide what a terminal gets.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/game_directory.h"
#include "testsupport/pty_session.h"

using namespace quorvex::testsupport;

namespace quorvex::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Program {
  std::string name;
  std::string path;
};

const std::vector<Program> kPrograms = {{"converter", CONVERTER_PATH}, {"upgrader", UPGRADER_PATH}};

// A small game: what the programs find does not matter to the command line, only that nothing of it
// changes.
void makeGame(const GameDirectory& game) {
  game.write("DATA/USERS.DAT", Bytes(2 * 1313));
  game.write("DATA/NPCS.DAT", Bytes(1313));
  game.write("QUORVEX.CFG", configText(numberedLines(150)));
}

// Every file below a directory with its bytes and its modification time.
std::map<std::string, std::pair<Bytes, std::int64_t>> snapshot(const std::string& directory) {
  std::map<std::string, std::pair<Bytes, std::int64_t>> files;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    struct stat info {};
    ::lstat(entry.path().c_str(), &info);
    const std::int64_t mtime = std::int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec;
    Bytes bytes;
    if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    files[fs::relative(entry.path(), directory).string()] = {bytes, mtime};
  }
  return files;
}

// Standard input is a pipe that stays open and empty: a program that read it would wait until the
// time runs out.
PipedRun runWithSilentInput(const Program& program, const std::vector<std::string>& args, const std::string& where) {
  ProcessOptions options;
  options.workingDirectory = where;
  options.keepInputOpen = true;
  return runPiped(program.path, args, "", options, 10s);
}

TEST(CommandLine, HelpAndVersionAnswerAtOnceAndTouchNothing) {
  for (const Program& program : kPrograms) {
    GameDirectory game;
    makeGame(game);
    const auto before = snapshot(game.path());
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--help"}, {"-h"}, {"--check", "somewhere", "--help"}, {"--frobnicate", "-h"}}) {
      const PipedRun run = runWithSilentInput(program, args, game.path());
      EXPECT_EQ(run.status, ExitStatus::exited(0)) << program.name << " " << args.front();
      EXPECT_EQ(run.errors, "");
      EXPECT_TRUE(run.output.starts_with("Usage: " + program.name + " [OPTION]...\n")) << run.output;
      for (const char* option : {"-C, --directory=DIR", "--check", "-h, --help", "-V, --version"}) {
        EXPECT_NE(run.output.find(option), std::string::npos) << program.name << ": " << option;
      }
      EXPECT_EQ(run.output.find("\x1b"), std::string::npos);
    }
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"--version"}, {"-V"}, {"x", "--version"}}) {
      const PipedRun run = runWithSilentInput(program, args, game.path());
      EXPECT_EQ(run.status, ExitStatus::exited(0)) << program.name;
      EXPECT_EQ(run.output, program.name + " " + QUORVEX_VERSION + "\nConverts a Quorvex game from version " +
                                (program.name == "converter" ? "0.17 to 0.18" : "0.19 to 0.20") + ".\n");
    }
    EXPECT_EQ(snapshot(game.path()), before) << program.name;
  }
}

TEST(CommandLine, AWrongCommandLineGivesItsTwoLinesAndExitStatus2) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"--frobnicate"}, "unknown option '--frobnicate'"},
      {{"-x"}, "unknown option '-x'"},
      {{"somewhere"}, "unexpected argument 'somewhere'"},
      {{"--check", "somewhere"}, "unexpected argument 'somewhere'"},
      {{"-C"}, "option '-C' needs a directory"},
  };
  for (const Program& program : kPrograms) {
    GameDirectory game;
    makeGame(game);
    const auto before = snapshot(game.path());
    for (const Case& c : cases) {
      const PipedRun run = runWithSilentInput(program, c.args, game.path());
      EXPECT_EQ(run.status, ExitStatus::exited(2)) << c.error;
      EXPECT_EQ(run.output, "");
      EXPECT_EQ(run.errors, program.name + ": " + c.error + "\nTry '" + program.name + " --help'.\n");
    }
    GameDirectory elsewhere;
    elsewhere.write("A_FILE", "not a directory");
    for (const auto& [dir, reason] : std::vector<std::pair<std::string, std::string>>{
             {elsewhere.path() + "/missing", "No such file or directory"},
             {elsewhere.path() + "/A_FILE", "Not a directory"}}) {
      const PipedRun run = runWithSilentInput(program, {"-C", dir}, game.path());
      EXPECT_EQ(run.status, ExitStatus::exited(2)) << dir;
      EXPECT_EQ(run.errors, program.name + ": cannot work in '" + dir + "': " + reason + "\nTry '" + program.name +
                                " --help'.\n");
    }
    EXPECT_EQ(snapshot(game.path()), before) << program.name;
  }
}

// Lines longer than 80 columns: what `PROGRAM --help | awk 'length > 80'` prints.
std::string linesWiderThan80(const std::string& text) {
  std::string wide;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    if (end - start > 80) wide += text.substr(start, end - start) + "\n";
    start = end + 1;
  }
  return wide;
}

// The usage text fits a terminal of 80 columns, under the build's name and the installed one.
TEST(CommandLine, TheUsageTextFitsEightyColumns) {
  for (const Program& program : kPrograms) {
    GameDirectory copies;
    const Program installed{"quorvex-" + program.name, copies.path() + "/quorvex-" + program.name};
    fs::copy_file(program.path, installed.path);
    for (const Program& named : {program, installed}) {
      const PipedRun help = runWithSilentInput(named, {"--help"}, copies.path());
      EXPECT_EQ(help.status, ExitStatus::exited(0)) << named.name;
      EXPECT_TRUE(help.output.starts_with("Usage: " + named.name + " ")) << help.output;
      EXPECT_EQ(linesWiderThan80(help.output), "") << named.name;
    }
  }
}

// A program file copied under another name goes by that name in every text: the usage text is the
// original's with the new name where the original names itself (the manual page keeps its installed
// name), and the version line and the usage errors begin with it.
TEST(CommandLine, ACopyUnderAnotherNameGoesByThatName) {
  const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    int count = 0;
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size(), ++count) {
      text.replace(at, from.size(), to);
    }
    return std::pair{text, count};
  };
  for (const Program& program : kPrograms) {
    GameDirectory game;
    makeGame(game);
    const PipedRun help = runWithSilentInput(program, {"--help"}, game.path());
    const PipedRun version = runWithSilentInput(program, {"--version"}, game.path());
    for (const std::string& name : std::vector<std::string>{"foo", "quorvex-" + program.name, "a copy"}) {
      GameDirectory copies;
      const Program copy{name, copies.path() + "/" + name};
      fs::copy_file(program.path, copy.path);
      const auto [expectedHelp, named] = replaced(help.output, ": " + program.name + " ", ": " + name + " ");
      EXPECT_EQ(named, 2) << "the usage line and the answers line name the program";
      const PipedRun copyHelp = runWithSilentInput(copy, {"--help"}, game.path());
      EXPECT_EQ(copyHelp.status, ExitStatus::exited(0)) << name;
      EXPECT_EQ(copyHelp.output, expectedHelp) << name;
      const PipedRun copyVersion = runWithSilentInput(copy, {"-V"}, game.path());
      EXPECT_EQ(copyVersion.output, name + version.output.substr(program.name.size())) << name;
      const PipedRun wrong = runWithSilentInput(copy, {"--frobnicate"}, game.path());
      EXPECT_EQ(wrong.status, ExitStatus::exited(2)) << name;
      EXPECT_EQ(wrong.errors, name + ": unknown option '--frobnicate'\nTry '" + name + " --help'.\n");
      const std::string missing = copies.path() + "/missing";
      const PipedRun nowhere = runWithSilentInput(copy, {"-C", missing}, game.path());
      EXPECT_EQ(nowhere.errors, name + ": cannot work in '" + missing + "': No such file or directory\nTry '" + name +
                                    " --help'.\n");
    }
  }
}

// -C converts the game it names, as if the converter had been started there, and leaves the
// directory it was started in alone.
TEST(CommandLine, DirectoryOptionWorksInTheGameItNames) {
  GameDirectory game;
  makeGame(game);
  GameDirectory startedIn;
  ProcessOptions options;
  options.workingDirectory = startedIn.path();
  // Declined first, then a whole run with Enter at every question but option 150.
  const PipedRun declined = runPiped(kPrograms[0].path, {"-C", game.path()}, "n\n", options);
  EXPECT_EQ(declined.status, ExitStatus::exited(0));
  EXPECT_NE(declined.output.find("Aborted."), std::string::npos);
  std::string answers = "Y\n\n\n\n\n7\n";
  for (int i = 0; i < 60; ++i) answers += "\n";
  const PipedRun run = runPiped(kPrograms[0].path, {"--directory=" + game.path()}, answers, options);
  EXPECT_EQ(run.status, ExitStatus::exited(0)) << run.output << run.errors;
  EXPECT_EQ(game.read("DATA/USERS.DAT")->size(), 2u * 1355);
  EXPECT_TRUE(fs::is_empty(startedIn.path()));
}

// On a terminal, TERM decides whether escape sequences may go out at all, and NO_COLOR whether
// colours do; the start screen shows both the colours and the clearing of the screen.
TEST(CommandLine, TermAndNoColorDecideWhatATerminalGets) {
  struct Case {
    std::vector<std::string> environment;
    bool colours;
    bool clears;
  };
  const Case cases[] = {
      {{}, true, true},
      {{"TERM=dumb"}, false, false},
      {{"TERM="}, false, false},
      {{"TERM"}, false, false},
      {{"NO_COLOR=1"}, false, true},
      {{"NO_COLOR="}, true, true},
  };
  for (const Case& c : cases) {
    GameDirectory game;
    makeGame(game);
    ProcessOptions options;
    options.workingDirectory = game.path();
    options.environment = c.environment;
    PtySession session(kPrograms[0].path, {}, options);
    ASSERT_TRUE(session.waitForOutput("Go ahead with Conversion"));
    session.sendKey("n");
    ASSERT_TRUE(session.waitForOutput("Aborted."));
    EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
    const std::string& screen = session.output();
    const std::string shown = c.environment.empty() ? "(TERM=xterm)" : c.environment.front();
    EXPECT_EQ(screen.find("\x1b[95m") != std::string::npos, c.colours) << shown;
    EXPECT_EQ(screen.find("\x1b[H\x1b[2J") != std::string::npos, c.clears) << shown;
    if (!c.colours && !c.clears) {
      EXPECT_EQ(screen.find('\x1b'), std::string::npos) << shown;
    }
  }
}

}  // namespace
}  // namespace quorvex::test
