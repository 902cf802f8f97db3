// The built programs started where they cannot help: on a game of another version, in a directory
// that holds no game, inside DATA, or with -C naming such a directory. Each says what it found and
// the way on (the other program, by the name it is installed under, or -C DIR), ends with its exit
// status, and changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/game_directory.h"
#include "testsupport/pty_session.h"

using namespace quorvex::testsupport;

namespace quorvex::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Every file below a directory with its bytes; directories with nothing.
std::map<std::string, Bytes> filesBelow(const std::string& directory) {
  std::map<std::string, Bytes> files;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    Bytes bytes;
    if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    files[fs::relative(entry.path(), directory).string()] = bytes;
  }
  return files;
}

// Records of zeros: their sizes alone tell the version, 1313 bytes for 0.17, 1355 for 0.18 and 0.19,
// 1357 for 0.20.
// The configuration of 0.17 has 150 lines; the one of 0.18 and later holds the options 0.18 added,
// among them the gold coin's names on lines 160 to 162.
void makeGameOf(const GameDirectory& game, std::size_t recordSize) {
  game.write("DATA/USERS.DAT", Bytes(2 * recordSize));
  game.write("DATA/NPCS.DAT", Bytes(recordSize));
  std::vector<std::string> lines = numberedLines(recordSize == 1313 ? 150 : 196);
  if (recordSize != 1313) {
    lines[159] = "gold";
    lines[160] = "coin";
    lines[161] = "coins";
  }
  game.write("QUORVEX.CFG", configText(lines));
}

struct Case {
  std::string what;
  std::string program;
  std::vector<std::string> args;  // "{game}" stands for the game directory's path
  std::string input;
  std::function<void(const GameDirectory&)> make;
  std::string startIn;  // below the game directory, "" for the directory itself
  std::vector<std::string> lines;  // shown, each on a line of its own
  int status;
};

TEST(WrongGame, EachCaseSaysWhereToGoAndChangesNothing) {
  const auto old = [](const GameDirectory& game) { makeGameOf(game, 1313); };
  const auto between = [](const GameDirectory& game) { makeGameOf(game, 1355); };
  const auto newest = [](const GameDirectory& game) { makeGameOf(game, 1357); };
  const auto nothing = [](const GameDirectory&) {};
  const std::string notHere = "This directory holds neither QUORVEX.CFG nor DATA: no game is here.";
  const std::string startThere = "Start the program in the game's directory, or name that directory: -C DIR.";
  const Case cases[] = {
      {"upgrader on 0.17", UPGRADER_PATH, {"--check"}, "", old, "",
       {"It holds whole 0.17 records: convert it with quorvex-converter first."}, 1},
      {"upgrader run on 0.17", UPGRADER_PATH, {}, "Y\n", old, "",
       {"It holds whole 0.17 records: convert it with quorvex-converter first.", "Nothing was changed."}, 1},
      {"converter on 0.19", CONVERTER_PATH, {"--check"}, "", between, "",
       {"There is nothing to convert.",
        "The game is 0.18 or 0.19 already: quorvex-upgrader takes a 0.19 game to 0.20."},
       0},
      {"converter run on 0.19", CONVERTER_PATH, {}, "Y\n", between, "",
       {"QUORVEX.CFG is already in 0.18 format. Skipped.",
        "The game is 0.18 or 0.19 already: quorvex-upgrader takes a 0.19 game to 0.20."},
       0},
      {"converter on 0.20", CONVERTER_PATH, {"--check"}, "", newest, "",
       {"It holds whole 0.20 records: the game is 0.20 already, newer than this program."}, 1},
      {"converter in an empty directory", CONVERTER_PATH, {}, "", nothing, "",
       {notHere, startThere, "Nothing was changed."}, 1},
      {"upgrader checks an empty directory", UPGRADER_PATH, {"--check"}, "", nothing, "",
       {notHere, startThere, "The run cannot go ahead: this is no game's directory."}, 1},
      {"converter inside DATA", CONVERTER_PATH, {}, "", old, "DATA", {notHere, startThere, "Nothing was changed."}, 1},
      {"upgrader with -C naming DATA", UPGRADER_PATH, {"-C", "{game}/DATA"}, "", old, "",
       {"The directory of -C holds neither QUORVEX.CFG nor DATA: no game is here.",
        "Name the game's own directory, the one that holds QUORVEX.CFG: -C DIR.", "Nothing was changed."},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameDirectory game;
    c.make(game);
    fs::create_directories(fs::path(game.path()) / c.startIn);
    const auto before = filesBelow(game.path());
    std::vector<std::string> args;
    for (const std::string& arg : c.args) args.push_back(arg == "{game}/DATA" ? game.path() + "/DATA" : arg);
    ProcessOptions options;
    options.workingDirectory = (fs::path(game.path()) / c.startIn).string();
    const PipedRun run = runPiped(c.program, args, c.input, options, 20s);
    EXPECT_EQ(run.status, ExitStatus::exited(c.status)) << run.output << run.errors;
    for (const std::string& line : c.lines) {
      EXPECT_NE(("\n" + run.output).find("\n" + line + "\n"), std::string::npos) << line << "\n" << run.output;
    }
    EXPECT_EQ(run.errors, "");
    // The start of a run asks no question where no game is: the refusal comes before it.
    if (c.lines.front() == notHere && c.args.empty()) {
      EXPECT_EQ(run.output.find("Go ahead with"), std::string::npos) << run.output;
    }
    EXPECT_EQ(filesBelow(game.path()), before);
  }
}

}  // namespace
}  // namespace quorvex::test
