// How a whole run comes to the game's version, one case a line: the stamp first (a stamp of another
// version or one that cannot be read is refused, naming the program to use), --game-version before
// the stamp, and without either every file together. Each case says what the run shows, its exit
// status, and whether it changes the game.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/version_stamp.h"
#include "reliability/old_games.h"
#include "reliability/play_changes.h"
#include "reliability/whole_run.h"

namespace quorvex::reliability {
namespace {

using play::DataFile;
using play::Random;

// Programs are told apart by address, not by name, so a case has to point at the very object
// theConverter() returns; anything else counts as the upgrader.
bool isConverter(const ProgramUnderTest& program) { return &program == &theConverter(); }

const std::vector<DataFile>& filesOf(const ProgramUnderTest& program) { return tableFilesOf(program); }

Bytes configOf(int lines) { return configOfLines(lines); }

// The random seed hangs on the count alone: two records start from 4102, three from 4103. Calls
// with the same program and count therefore draw from the same random sequence.
GameFiles oldGame(const ProgramUnderTest& program, std::size_t count) {
  Random random(4100 + count);
  return tableOldGame(program, count, random, isConverter(program) ? 150 : 196, /*sectionFiles=*/false);
}

// The first case expects "(quorvex-upgrader 1.0.0, 2027-01-02)" on the screen, so the default
// program and the date here have to change together with that text.
Bytes stampOf(const std::string& version, const std::string& program = "quorvex-upgrader 1.0.0") {
  const std::string text = stampText(VersionStamp{version, program, CalendarDate{2027, 1, 2}, {}});
  return Bytes(text.begin(), text.end());
}

// The game is a function, not a set of files, so that listing the cases builds no installation;
// each test makes its own when it runs.
struct Case {
  const char* what;
  const ProgramUnderTest* program;
  std::function<GameFiles()> game;
  std::string gameVersion;  // --game-version, or empty
  int status;
  std::vector<std::string> lines;  // each shown by the run, in this order
  // Not implied by the status: with --game-version=0.20 the upgrader ends with 0 and yet leaves
  // the game as it was.
  bool changes;                    // the run converts the game
  std::string stampAfter;          // the version the stamp says after the run, "" for none
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
void PrintTo(const Case& c, std::ostream* out) { *out << c.program->name << ": " << c.what; }

// Gets new-format files by putting an old game of three records through a whole run, which lets a
// case lay an outdated stamp over them.
GameFiles finishedGame(const ProgramUnderTest& program) { return runWholeProgram(program, oldGame(program, 3)).files; }

// Takes the game by value and hands back the altered copy; a file already there under that name is
// replaced, otherwise it is added.
GameFiles with(GameFiles game, const std::string& name, Bytes bytes) {
  game[name] = std::move(bytes);
  return game;
}

// The files stay in the game with zero bytes instead of being removed, so they are present but
// have no record to tell a version by. Files outside the program's table keep their contents.
GameFiles emptied(GameFiles game, const ProgramUnderTest& program) {
  for (const DataFile& file : filesOf(program)) game[std::string(file.name)] = {};
  return game;
}

// The closures outlive this function, so they capture the two pointers by value; capturing by
// reference would leave them dangling.
std::vector<Case> cases() {
  const ProgramUnderTest* converter = &theConverter();
  const ProgramUnderTest* upgrader = &theUpgrader();
  return {
      {"a stamp of 0.20", converter, [=] { return with(oldGame(*converter, 2), "QUORVEX.VER", stampOf("0.20")); },
       "", 1,
       {"QUORVEX.VER says the game is 0.20 (quorvex-upgrader 1.0.0, 2027-01-02).\n",
        "It is newer than 0.18: quorvex-converter has nothing to do with it."},
       false, "0.20"},
      {"a stamp of 0.19", converter, [=] { return with(oldGame(*converter, 2), "QUORVEX.VER", stampOf("0.19")); },
       "", 1, {"quorvex-upgrader takes a game of 0.19 to 0.20."}, false, "0.19"},
      {"a stamp of a version no program knows", converter,
       [=] { return with(oldGame(*converter, 2), "QUORVEX.VER", stampOf("0.31")); }, "", 1,
       {"These programs know no game of version 0.31."}, false, "0.31"},
      {"a stamp that is none", converter,
       [=] { return with(oldGame(*converter, 2), "QUORVEX.VER", Bytes{'0', '.', '1', '7'}); }, "", 1,
       {"QUORVEX.VER is not a version stamp that these programs can read.\n"}, false, ""},
      {"a wrong stamp, the operator's word before it", converter,
       [=] { return with(oldGame(*converter, 2), "QUORVEX.VER", stampOf("0.20")); }, "0.17", 0, {}, true, "0.18"},
      {"a stamp of the old version", converter,
       [=] { return with(oldGame(*converter, 2), "QUORVEX.VER", stampOf("0.17")); }, "", 0, {}, true, "0.18"},
      {"a stamp of the old version over new files", converter,
       [=] { return with(finishedGame(*converter), "QUORVEX.VER", stampOf("0.17")); }, "", 1,
       {"DATA\\USERS.DAT holds whole 0.18 records.\n",
        "QUORVEX.VER says the game is 0.17. If the game is 0.18, run with\n--game-version=0.18.\n"},
       false, "0.17"},
      {"empty data files and a configuration of 0.17", converter, [=] { return emptied(oldGame(*converter, 2), *converter); },
       "", 0, {}, true, "0.18"},
      {"empty player files and a configuration that cannot tell", upgrader,
       [=] { return with(emptied(oldGame(*upgrader, 2), *upgrader), "QUORVEX.CFG", configOf(240)); }, "", 1,
       {"No file can tell the game's version:",
        "If it holds them, run with --game-version=0.20; if not, with\n--game-version=0.19.\n"},
       false, ""},
      {"the same, the operator saying 0.19", upgrader,
       [=] { return with(emptied(oldGame(*upgrader, 2), *upgrader), "QUORVEX.CFG", configOf(240)); }, "0.19", 0,
       {"Option 195."}, true, "0.20"},
      {"the same, the operator saying 0.20", upgrader,
       [=] { return with(emptied(oldGame(*upgrader, 2), *upgrader), "QUORVEX.CFG", configOf(240)); }, "0.20", 0,
       {"QUORVEX.CFG is already in 0.20 format. Skipped.\n"}, false, ""},
      {"a stamp of 0.18", upgrader, [=] { return with(oldGame(*upgrader, 2), "QUORVEX.VER", stampOf("0.18")); }, "",
       1, {"quorvex-upgrader takes a game of 0.19: once the game's 0.19 release is"}, false, "0.18"},
      {"a stamp of 0.18, the game's 0.19 release installed", upgrader,
       [=] { return with(oldGame(*upgrader, 2), "QUORVEX.VER", stampOf("0.18")); }, "0.19", 0, {}, true, "0.20"},
      {"a stamp of 0.17", upgrader, [=] { return with(oldGame(*upgrader, 2), "QUORVEX.VER", stampOf("0.17")); }, "",
       1, {"Convert it to 0.18 with quorvex-converter first."}, false, "0.17"},
  };
}

class GameVersionTest : public testing::TestWithParam<Case> {};

// Starts a whole run and a check from the same files and settings, and holds both against the one
// case.
TEST_P(GameVersionTest, TheRunGoesByTheStampTheOperatorOrEveryFileTogether) {
  const Case& c = GetParam();
  const ProgramUnderTest& program = *c.program;
  const GameFiles game = c.game();
  DiskSetup setup;
  setup.settings.gameVersion = c.gameVersion;
  const RunOutcome run = runWholeProgram(program, game, setup);
  EXPECT_EQ(run.status, c.status) << run.text;
  // Each search starts behind the previous match, which enforces the order. A missing line leaves
  // the position alone, so the lines after it are still looked for.
  std::size_t from = 0;
  for (const std::string& line : c.lines) {
    const std::size_t at = run.text.find(line, from);
    EXPECT_NE(at, std::string::npos) << "missing: " << line << "\n" << run.text;
    if (at != std::string::npos) from = at + line.size();
  }
  // The stamp is taken out of copies of both sides because a converting run writes a new one; the
  // comparison is about the rest of the game. The originals are still needed for the stamp test
  // and the check below.
  GameFiles data = run.files;
  GameFiles before = game;
  data.erase("QUORVEX.VER");
  before.erase("QUORVEX.VER");
  EXPECT_EQ(differences(before, data) != "", c.changes) << differences(before, data);
  auto stamp = run.files.find("QUORVEX.VER");
  // An empty stampAfter allows two outcomes: no stamp file, or one that parseStamp cannot read,
  // such as the four bytes "0.17" of the unreadable stamp's case.
  if (c.stampAfter.empty()) {
    EXPECT_TRUE(stamp == run.files.end() || !parseStamp(std::string(stamp->second.begin(), stamp->second.end())));
  } else {
    // ASSERT leaves the test here, since the next line would otherwise dereference the end
    // iterator.
    ASSERT_NE(stamp, run.files.end());
    const auto parsed = parseStamp(std::string(stamp->second.begin(), stamp->second.end()));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->version, c.stampAfter);
  }
  // The check says the same.
  const RunOutcome check = runWholeProgram(program, game, setup, RunKind::Check);
  EXPECT_EQ(check.status, c.status == 0 ? 0 : 1) << check.text;
  for (const std::string& line : c.lines) {
    // Option questions and skipped files are asked of the run only. The other lines have to appear
    // in the check too, though in no particular order.
    if (line.starts_with("Option") || line.ends_with("Skipped.\n")) continue;
    EXPECT_NE(check.text.find(line), std::string::npos) << "check: missing " << line << "\n" << check.text;
  }
}

// GoogleTest wants unique names of letters, digits and underscores, so "a stamp of 0.20" becomes
// "a_stamp_of_0_20" behind the program's name. Two descriptions for one program that differ only
// in punctuation would collide.
INSTANTIATE_TEST_SUITE_P(Cases, GameVersionTest, testing::ValuesIn(cases()), [](const auto& info) {
  std::string name = info.param.program->name + "_";
  for (char c : std::string(info.param.what)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
});

}  // namespace
}  // namespace quorvex::reliability
