// The built programs under Wine, started as the tests start them: every standard stream a pipe, and
// no console (GetConsoleProcessList answers 0). Only a console window made for the program alone
// waits for a key at the end, so every way a run ends here is exactly as before: it ends at once,
// with the same bytes whether or not its input stays open, and no line of the closing wait.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/game_directory.h"
#include "testsupport/piped_run.h"

using namespace quorvex::testsupport;

namespace quorvex::test {
namespace {

constexpr std::string_view kClosingLine = "Press a key to close this window.";

struct Program {
  std::string name;
  std::string path;
};

const std::vector<Program> kPrograms = {{"converter", CONVERTER_PATH}, {"upgrader", UPGRADER_PATH}};

struct Ending {
  const char* name;
  std::vector<std::string> args;
  std::string input;
  int status;
  std::string outputEnd;  // how standard output ends
  std::string errors;     // all of standard error; "{name}" stands for the program's name
};

std::string named(std::string text, const std::string& name) {
  for (auto at = text.find("{name}"); at != std::string::npos; at = text.find("{name}")) text.replace(at, 6, name);
  return text;
}

// Each run twice: with its input closed behind the answers, and with the input pipe left open, where a
// wait for one more key would hold the run until the time limit.
TEST(ClosingWaitUnderWine, EveryEndingOnPipesEndsAtOnceWithTheSameBytes) {
  const std::vector<Ending> endings = {
      {"help", {"--help"}, "", 0, "The README beside the program tells the whole.\n", ""},
      {"slash question mark", {"/?"}, "", 0, "The README beside the program tells the whole.\n", ""},
      {"version", {"--version"}, "", 0, "\n", ""},
      {"unknown option", {"--frobnicate"}, "", 2, "", "{name}: unknown option '--frobnicate'\nTry '{name} --help'.\n"},
      {"check", {"--check"}, "", 1, "and the run would end in failure.\n", ""},
      {"declined", {}, "N\n", 0, "\n\nAborted.\n", ""},
      {"failed run, which waits at its own key", {}, "Y\n\n", 1, "*Press a key*\n", ""},
  };
  for (const Program& program : kPrograms) {
    for (const Ending& ending : endings) {
      SCOPED_TRACE(program.name + ", " + ending.name);
      // A game directory with nothing in its DATA: every file of it is missing.
      GameDirectory game;
      std::filesystem::create_directories(std::filesystem::path(game.path()) / "DATA");
      const PipedRun closed = runPiped(program.path, ending.args, ending.input, {.workingDirectory = game.path()});
      const PipedRun open =
          runPiped(program.path, ending.args, ending.input, {.workingDirectory = game.path(), .keepInputOpen = true});
      EXPECT_EQ(open.status, ExitStatus::exited(ending.status));
      EXPECT_EQ(closed.status, open.status);
      EXPECT_EQ(open.output, closed.output);
      EXPECT_EQ(open.errors, closed.errors);
      EXPECT_TRUE(open.output.ends_with(ending.outputEnd)) << open.output;
      EXPECT_EQ(open.errors, named(ending.errors, program.name));
      EXPECT_EQ(open.output.find(kClosingLine), std::string::npos) << open.output;
    }
  }
}

TEST(ClosingWaitUnderWine, ADirectoryThatCannotBeEnteredAndAnotherRunAtWorkEndAtOnce) {
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    GameDirectory game;
    std::filesystem::create_directories(std::filesystem::path(game.path()) / "DATA");
    const PipedRun missing = runPiped(program.path, {"-C", game.path() + "/elsewhere"}, "", {.keepInputOpen = true});
    EXPECT_EQ(missing.status, ExitStatus::exited(2));
    EXPECT_TRUE(missing.errors.starts_with(program.name + ": cannot work in '")) << missing.errors;
    EXPECT_EQ(missing.output, "");

    // The first run holds the game directory while it waits at its confirmation.
    ChildRun first(program.path, {}, {.workingDirectory = game.path()});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (first.output().find("Go ahead with") == std::string::npos && first.running() &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_NE(first.output().find("Go ahead with"), std::string::npos) << first.output();
    const PipedRun second = runPiped(program.path, {}, "", {.workingDirectory = game.path(), .keepInputOpen = true});
    EXPECT_EQ(second.status, ExitStatus::exited(1));
    EXPECT_EQ(second.errors, "Another converter or upgrader run is working in this directory.\n");
    EXPECT_EQ(second.output, "");
    first.send("N\n");
    EXPECT_EQ(first.wait(), ExitStatus::exited(0));
  }
}

}  // namespace
}  // namespace quorvex::test
