// The built upgrader run in a real 0.19 game directory with an answers file piped in.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/game_directory.h"
#include "testsupport/piped_run.h"
#include "testsupport/prompt_figures.h"

using namespace quorvex::testsupport;

namespace quorvex::test {
namespace {

const std::string kUpgrader = UPGRADER_PATH;
constexpr std::size_t kOld = 1355, kNew = 1357;

const char* const kSectionFiles[] = {"DATA/KING.DAT",   "DATA/MAIL.DAT",     "DATA/RQUESTS.DAT",
                                     "DATA/DRINKS.DAT", "DATA/PLMARKET.DAT", "DATA/WANTED.DAT"};

// Two players: the first with a negative 32-bit value, 65535 in a 16-bit field and a code; the second
// empty but for 7 in int16_1353 and bytes in the reserved block.
Bytes players() {
  Bytes file(2 * kOld, 0);
  Bytes::iterator first = file.begin(), second = file.begin() + kOld;
  const Bytes negative = {0xFB, 0xFF, 0xFF, 0xFF};
  std::copy(negative.begin(), negative.end(), first + 66);
  first[64] = first[65] = 0xFF;
  std::string code = "\x0f" "ABCDEFGHIJKLMNO";
  std::copy(code.begin(), code.end(), first + 1330);
  second[1353] = 7;
  std::fill(second + 1313, second + 1329, 0xAB);
  second[1351] = 0xCD;
  return file;
}

Bytes upgradedPlayers() {
  Bytes old = players();
  Bytes file;
  // The first record is carried whole, then the two fives.
  file.insert(file.end(), old.begin(), old.begin() + 1353);
  file.insert(file.end(), {5, 0, 5, 0});
  // The second: its reserved bytes are not carried, and its empty code keeps the first one's characters
  // behind its length byte, as the one output buffer left them.
  Bytes second(old.begin() + kOld, old.begin() + kOld + 1353);
  std::fill(second.begin() + 1313, second.begin() + 1329, 0);
  second[1351] = 0;
  std::string tail = "ABCDEFGHIJKLMNO";
  std::copy(tail.begin(), tail.end(), second.begin() + 1331);
  file.insert(file.end(), second.begin(), second.end());
  file.insert(file.end(), {5, 0, 5, 0});
  return file;
}

void makeGame(const GameDirectory& game) {
  game.write("DATA/USERS.DAT", players());
  game.write("DATA/NPCS.DAT", Bytes());
  for (const char* name : kSectionFiles) game.write(name, std::string(name));
  game.write("QUORVEX.CFG", configText(numberedLines(196)));
}

TEST(UpgraderProgram, AnAnswersFileUpgradesTheGameByteForByte) {
  GameDirectory game;
  makeGame(game);
  PipedRun run = runPiped(kUpgrader, {}, "Y\n60001\n12345\n\n\n", {.workingDirectory = game.path()});
  ASSERT_EQ(run.status, ExitStatus::exited(0)) << run.output;
  EXPECT_EQ(game.read("DATA/USERS.DAT"), upgradedPlayers());
  EXPECT_EQ(game.read("DATA/NPCS.DAT"), Bytes());
  for (const char* name : kSectionFiles) {
    EXPECT_EQ(game.read(name), Bytes(name, name + std::string(name).size())) << name;
  }
  std::vector<std::string> lines = numberedLines(194);
  lines.insert(lines.end(), {"12,345", "Ulgmog", "old line 195", "old line 196"});
  std::string config = configText(lines);
  EXPECT_EQ(game.read("QUORVEX.CFG"), Bytes(config.begin(), config.end()));
  EXPECT_FALSE(game.exists("TEMP.CFG"));
  EXPECT_FALSE(game.exists("DATA/USERS.TMP"));
  EXPECT_EQ(run.output.find('\x1b'), std::string::npos);
  EXPECT_NE(run.output.find("Converting DATA\\USERS.DAT to 0.20 format... DONE.\n"
                            "Converting DATA\\NPCS.DAT to 0.20 format... DONE.\n\n"
                            "New/Changed Editor Option(s) for this Version\n"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find(":60001\nTry again (0..60,000)\n:12345\n"), std::string::npos);
  EXPECT_NE(run.output.find("Updating QUORVEX.CFG to 0.20 format... DONE.\n\n\n****"), std::string::npos);
}

// The answers a typed run took, kept by --save-answers and given by --answers to a fresh copy of
// the game (with -C, the file's path relative to the game directory): the same game byte for byte.
TEST(UpgraderProgram, TheSavedAnswersMakeTheSameGameOfAFreshCopy) {
  GameDirectory first, second;
  makeGame(first);
  makeGame(second);
  std::string name = kUpgrader.substr(kUpgrader.find_last_of("/\\") + 1);
  if (name.ends_with(".exe")) name.resize(name.size() - 4);  // as the program names itself on Windows
  PipedRun typed = runPiped(kUpgrader, {"-C", first.path(), "--save-answers=saved.txt"}, "Y\n60001\n12345\n  Grom  \n\n",
                            {.workingDirectory = second.path()});
  ASSERT_EQ(typed.status, ExitStatus::exited(0)) << typed.output;
  const std::optional<Bytes> saved = first.read("saved.txt");
  ASSERT_TRUE(saved);
  const std::string text(saved->begin(), saved->end());
  EXPECT_EQ(text,
            "# The answers of a run of " + name + " 0.19 to 0.20, one OPTION=VALUE a line, for --answers=FILE.\n"
            "# Option 195: How many Pick-Pocket attempts: player / day (0-60000, default is 5)\n"
            "#   a number from 0 to 60,000; nothing after the = gives 5\n"
            "195=12345\n"
            "# Option 196: Name of Quest-Master [Default is Ulgmog]\n"
            "#   a name of up to 20 characters; nothing after the = gives Ulgmog\n"
            "196=  Grom  \n");
  second.write("given.txt", text);
  PipedRun given = runPiped(kUpgrader, {"--answers=given.txt"}, "Y\n\n", {.workingDirectory = second.path()});
  ASSERT_EQ(given.status, ExitStatus::exited(0)) << given.output;
  EXPECT_NE(given.output.find(":12345\nOption 196.\nName of Quest-Master [Default is Ulgmog]\n:  Grom  \n"),
            std::string::npos)
      << given.output;
  for (const char* file : {"QUORVEX.CFG", "DATA/USERS.DAT", "DATA/NPCS.DAT"}) {
    EXPECT_EQ(second.read(file), first.read(file)) << file;
  }
}

// An operator who presses Enter at both questions: each option holds the default that its prompt
// names on the screen.
TEST(UpgraderProgram, EnterAtEveryQuestionGivesEachTheDefaultItsPromptNames) {
  GameDirectory game;
  makeGame(game);
  PipedRun run = runPiped(kUpgrader, {}, "Y\n\n\n\n", {.workingDirectory = game.path()});
  ASSERT_EQ(run.status, ExitStatus::exited(0)) << run.output;
  EXPECT_EQ(run.output.find("Try again"), std::string::npos) << run.output;
  const std::map<int, std::string> named = defaultsNamedOnScreen(run.output);
  EXPECT_EQ(named, (std::map<int, std::string>{{195, "5"}, {196, "Ulgmog"}}));
  std::vector<std::string> lines = numberedLines(194);
  lines.insert(lines.end(), {"5", "Ulgmog", "old line 195", "old line 196"});
  EXPECT_EQ(configLines(game.read("QUORVEX.CFG").value_or(Bytes{})), lines);
}

// Without its non-player characters the game cannot be upgraded: the run stops before it changes
// anything, and a missing King file alone is no reason.
TEST(UpgraderProgram, MissingNonPlayerCharactersStopTheRunBeforeAnythingChanges) {
  GameDirectory game;
  makeGame(game);
  std::filesystem::remove(std::filesystem::path(game.path()) / "DATA/NPCS.DAT");
  std::filesystem::remove(std::filesystem::path(game.path()) / "DATA/KING.DAT");
  auto users = game.read("DATA/USERS.DAT");
  auto config = game.read("QUORVEX.CFG");
  PipedRun run = runPiped(kUpgrader, {}, "Y\n5\nGrimm\n\n", {.workingDirectory = game.path()});
  EXPECT_EQ(run.status, ExitStatus::exited(1));
  EXPECT_TRUE(run.output.ends_with("Go ahead with Conversion ? (Y/[N]) Yes\n\n\nDATA\\NPCS.DAT not found.\n\n"
                                   "Nothing was changed.\n*Press a key*\n"))
      << run.output;
  EXPECT_EQ(game.read("DATA/USERS.DAT"), users);
  EXPECT_EQ(game.read("QUORVEX.CFG"), config);
  EXPECT_FALSE(game.exists("DATA/USERS.TMP"));
}

}  // namespace
}  // namespace quorvex::test
