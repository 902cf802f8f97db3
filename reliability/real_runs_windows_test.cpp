// The built programs on the Windows host's disk, run under Wine with their answers piped in, as an
// operator's scripted run would be: over the kept installations and sample games they show, byte for
// byte, the screen of the same run on the test disk with the same date, and leave its files; a file
// with the read-only attribute gives the alerts of a read-only file there; a second run changes
// nothing; a run with a backup beside the game is put back by the restore; a run ended from outside
// (TerminateProcess, as kill -9 or a power cut) leaves every file whole, and the run after it
// finishes the game as one run would; two runs at once give one conversion and one refusal.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "records/player_record_v18.h"
#include "reliability/whole_run.h"
#include "testsupport/piped_run.h"
#include "testsupport/scratch_directory.h"

namespace quorvex::reliability {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::ChildRun;
using testsupport::ExitStatus;

const fs::path kGoldenDirectory = GOLDEN_DIRECTORY;
const std::string kRefusal = "Another converter or upgrader run is working in this directory.\n";
const std::string kConfirmation = "Go ahead with Conversion ? (Y/[N])";
// The exit code a run ended from outside is given, as a shell shows a kill -9.
constexpr unsigned kKilled = 137;

const std::string& programPath(const ProgramUnderTest& program) {
  static const std::string converter = CONVERTER_PATH;
  static const std::string upgrader = UPGRADER_PATH;
  return &program == &theConverter() ? converter : upgrader;
}

std::string programName(const testing::TestParamInfo<const ProgramUnderTest*>& info) { return info.param->name; }

// A game directory of the test's own, removed at the end with whatever was made read-only in it.
class Workspace {
 public:
  explicit Workspace(const GameFiles& game) : root_(testsupport::makeScratchDirectory("quorvex-real")) {
    writeGameDirectory(game_(), game);
  }
  ~Workspace() {
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(root_, ec)) {
      fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ec);
    }
    fs::remove_all(root_, ec);
  }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  std::string gameDirectory() const { return game_().string(); }
  fs::path path(const std::string& dosName) const { return hostPathOf(game_(), dosName); }
  GameFiles files() const { return readGameDirectory(game_()); }
  // Gives the file the read-only attribute, as `attrib +r` does.
  void makeReadOnly(const std::string& dosName) const {
    fs::permissions(path(dosName), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }

 private:
  fs::path game_() const { return root_ / "game"; }
  fs::path root_;
};

testsupport::PipedRun runIn(const ProgramUnderTest& program, const Workspace& workspace) {
  return testsupport::runPiped(programPath(program), {}, answersInput(program.answers),
                               {.workingDirectory = workspace.gameDirectory()}, 120s);
}

sample::SampleOptions sampleOf(const ProgramUnderTest& program, std::uint32_t players, std::uint32_t npcs) {
  sample::SampleOptions options;
  options.version = program.version;
  options.seed = 23;
  options.players = players;
  options.npcs = npcs;
  options.mail = options.quests = options.drinks = options.market = options.wanted = 3;
  return options;
}

// The run on the host's disk against the same run on the test disk: exit status, screen and files.
void expectAsOnTheTestDisk(const ProgramUnderTest& program, const GameFiles& game, DiskSetup setup,
                           const std::vector<std::string>& readOnly = {}) {
  Workspace workspace(game);
  for (const std::string& name : readOnly) workspace.makeReadOnly(name);
  setup.date = SystemClock().today();
  setup.readOnlyFiles = readOnly;
  const testsupport::PipedRun run = runIn(program, workspace);
  if (!(SystemClock().today() == *setup.date)) GTEST_SKIP() << "the date changed during the run";
  const RunOutcome model = runWholeProgram(program, game, setup);
  EXPECT_EQ(run.status, ExitStatus::exited(model.status)) << run.errors;
  EXPECT_EQ(textDifference(model.text, run.output), "");
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(differences(model.files, workspace.files()), "");
  for (const std::string& name : readOnly) {
    EXPECT_TRUE(workspace.files().at(name) == game.at(name)) << name << " changed";
  }
}

class GoldenInstallation : public testing::TestWithParam<std::string> {};

// The kept installations of both programs: whole games, ragged ones with what an interrupted run
// left, sparse ones with files missing.
TEST_P(GoldenInstallation, ShowsAndWritesWhatTheTestDiskRunDoes) {
  const std::string& name = GetParam();
  const ProgramUnderTest& program = name.starts_with("converter") ? theConverter() : theUpgrader();
  const GameFiles before = readGameDirectory(kGoldenDirectory / name / "before");
  ASSERT_FALSE(before.empty()) << "no installation in " << (kGoldenDirectory / name);
  expectAsOnTheTestDisk(program, before, {});
}

INSTANTIATE_TEST_SUITE_P(Kept, GoldenInstallation,
                         testing::Values("converter_medium", "converter_complete", "converter_ragged",
                                         "converter_sparse", "upgrader_medium", "upgrader_complete",
                                         "upgrader_ragged", "upgrader_sparse"));

struct ReadOnlyCase {
  const ProgramUnderTest* program;
  std::string file;
};

void PrintTo(const ReadOnlyCase& c, std::ostream* out) { *out << c.program->name << " with " << c.file << " read-only"; }

class ReadOnlyAttribute : public testing::TestWithParam<ReadOnlyCase> {};

TEST_P(ReadOnlyAttribute, GivesTheAlertsOfTheTestDiskAndLeavesTheFile) {
  const ReadOnlyCase& c = GetParam();
  expectAsOnTheTestDisk(*c.program, sampleGame(sampleOf(*c.program, 3, 2)), {}, {c.file});
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, ReadOnlyAttribute,
                         testing::Values(ReadOnlyCase{&theConverter(), "DATA\\KING.DAT"},
                                         ReadOnlyCase{&theConverter(), "DATA\\NPCS.DAT"},
                                         ReadOnlyCase{&theConverter(), "QUORVEX.CFG"},
                                         ReadOnlyCase{&theUpgrader(), "DATA\\USERS.DAT"},
                                         ReadOnlyCase{&theUpgrader(), "QUORVEX.CFG"}),
                         [](const testing::TestParamInfo<ReadOnlyCase>& info) {
                           std::string name = info.param.program->name + "_";
                           for (char c : info.param.file) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

class ProgramTest : public testing::TestWithParam<const ProgramUnderTest*> {};

// A run over a game that a run has converted passes over every file and changes none.
TEST_P(ProgramTest, ASecondRunChangesNothing) {
  const ProgramUnderTest& program = *GetParam();
  GameFiles converted;
  {
    Workspace first(sampleGame(sampleOf(program, 3, 2)));
    ASSERT_EQ(runIn(program, first).status, ExitStatus::exited(0));
    converted = first.files();
  }
  expectAsOnTheTestDisk(program, converted, {});
  Workspace second(converted);
  const testsupport::PipedRun run = runIn(program, second);
  EXPECT_NE(run.output.find("DATA\\USERS.DAT is already in"), std::string::npos) << run.output;
  EXPECT_EQ(differences(converted, second.files()), "");
}

// Two runs started together in one game: one converts it, the other ends at once with its line on
// standard error and exit status 1, showing nothing and changing nothing. Each waits at its
// confirmation for a line the confirmation ignores, so that the one holding the lock waits there for
// as long as the test needs.
TEST_P(ProgramTest, TwoRunsAtOnceGiveOneConversionAndOneRefusal) {
  const ProgramUnderTest& program = *GetParam();
  const CalendarDate date = SystemClock().today();
  const GameFiles game = sampleGame(sampleOf(program, 3, 2));
  testsupport::PipedRun clean;
  GameFiles converted;
  {
    Workspace workspace(game);
    clean = runIn(program, workspace);
    ASSERT_EQ(clean.status, ExitStatus::exited(0)) << clean.errors;
    converted = workspace.files();
  }
  constexpr int kRounds = 5;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Workspace workspace(game);
    const testsupport::ProcessOptions options{.workingDirectory = workspace.gameDirectory()};
    ChildRun first(programPath(program), {}, options);
    ChildRun second(programPath(program), {}, options);
    // The confirmation's answer without its line end: the run that has the lock takes it and waits
    // for the end of the line.
    const std::string answers = answersInput(program.answers);
    const std::string begun = answers.substr(0, answers.find('\n'));
    first.send(begun);
    second.send(begun);
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (first.running() && second.running() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(5ms);
    }
    const bool firstRuns = first.running();
    ASSERT_NE(firstRuns, second.running()) << (firstRuns ? "both runs went on at once" : "both runs ended");
    ChildRun& refused = firstRuns ? second : first;
    ChildRun& holder = firstRuns ? first : second;
    EXPECT_EQ(refused.wait(), ExitStatus::exited(1));
    EXPECT_EQ(refused.output(), "") << "a refused run showed something";
    EXPECT_EQ(refused.errors(), kRefusal);
    EXPECT_EQ(differences(game, workspace.files()), "") << "changed before the confirmation";

    holder.send(answers.substr(begun.size()));
    holder.closeInput();
    EXPECT_EQ(holder.wait(60s), ExitStatus::exited(0)) << holder.errors();
    EXPECT_EQ(textDifference(clean.output, holder.output()), "");
    EXPECT_EQ(holder.errors(), "");
    EXPECT_EQ(differences(converted, workspace.files()), "");
    if (testing::Test::HasFailure()) break;
  }
  if (!(SystemClock().today() == date)) GTEST_SKIP() << "the date changed during the test";
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, ProgramTest, testing::Values(&theConverter(), &theUpgrader()), programName);

// A run of one program started while a run of the other waits at its confirmation is refused the
// same way, and the waiting run then goes on to its clean conversion.
TEST(RunBesideAWaitingRun, IsRefusedAndTheWaitingRunGoesOn) {
  const GameFiles game = sampleGame(sampleOf(theConverter(), 3, 2));
  Workspace workspace(game);
  const testsupport::ProcessOptions options{.workingDirectory = workspace.gameDirectory()};
  ChildRun waiting(programPath(theConverter()), {}, options);
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (waiting.running() && waiting.output().find(kConfirmation) == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_NE(waiting.output().find(kConfirmation), std::string::npos) << waiting.output() << waiting.errors();
  const testsupport::PipedRun second =
      testsupport::runPiped(programPath(theUpgrader()), {}, answersInput(theUpgrader().answers), options);
  EXPECT_EQ(second.status, ExitStatus::exited(1));
  EXPECT_EQ(second.output, "");
  EXPECT_EQ(second.errors, kRefusal);
  EXPECT_EQ(differences(game, workspace.files()), "");
  waiting.send(answersInput(theConverter().answers));
  waiting.closeInput();
  EXPECT_EQ(waiting.wait(60s), ExitStatus::exited(0)) << waiting.errors();
  EXPECT_NE(waiting.output().find("DONE!"), std::string::npos);
}

// A run with --backup=..\old, named relative to the game folder: the game ends as a run without it
// leaves it, the folder beside the game holds every file the run replaced or deleted as it was, with
// the list, and the end says how to put it back; the restore puts the game back byte for byte.
TEST_P(ProgramTest, ABackupBesideTheGameIsPutBackByTheRestore) {
  const ProgramUnderTest& program = *GetParam();
  const GameFiles game = sampleGame(sampleOf(program, 3, 2));
  GameFiles converted;
  {
    Workspace plain(game);
    ASSERT_EQ(runIn(program, plain).status, ExitStatus::exited(0));
    converted = plain.files();
  }
  Workspace workspace(game);
  const fs::path old = fs::path(workspace.gameDirectory()).parent_path() / "old";
  const testsupport::PipedRun run = testsupport::runPiped(programPath(program), {"--backup=..\\old"},
                                                          answersInput(program.answers),
                                                          {.workingDirectory = workspace.gameDirectory()}, 120s);
  ASSERT_EQ(run.status, ExitStatus::exited(0)) << run.output << run.errors;
  EXPECT_EQ(differences(converted, workspace.files()), "");
  const std::string command = fs::path(programPath(program)).stem().string() + " --restore=..\\old\n";
  EXPECT_NE(testsupport::unixLineEnds(run.output)
                .find("The game as it was before the run is in ..\\old.\nTo put it back, run this in the game directory:\n" +
                      command),
            std::string::npos)
      << run.output;
  GameFiles backup = readGameDirectory(old);
  EXPECT_EQ(backup.erase("QXBACKUP.TXT"), 1u);
  GameFiles changed;
  for (const auto& [name, bytes] : game) {
    const auto now = converted.find(name);
    if (now == converted.end() || now->second != bytes) changed[name] = bytes;
  }
  EXPECT_EQ(differences(changed, backup), "");

  const testsupport::PipedRun restore = testsupport::runPiped(
      programPath(program), {"--restore=..\\old"}, "Y\n\n", {.workingDirectory = workspace.gameDirectory()}, 120s);
  EXPECT_EQ(restore.status, ExitStatus::exited(0)) << restore.output << restore.errors;
  EXPECT_EQ(differences(game, workspace.files()), "");
}

// The converter ended from outside while it writes a large player file, at two moments of its
// temporary file: every file is then its old self or exactly what a whole run makes of it, and the
// run after it, with the same answers, leaves the game exactly as one whole run does.
TEST(InterruptedRun, LeavesEveryFileWholeAndTheNextRunFinishesTheGame) {
  const ProgramUnderTest& program = theConverter();
  constexpr std::uint32_t kPlayers = 30000;
  const GameFiles game = sampleGame(sampleOf(program, kPlayers, 2));
  GameFiles converted;
  {
    Workspace clean(game);
    const testsupport::PipedRun run = runIn(program, clean);
    ASSERT_EQ(run.status, ExitStatus::exited(0)) << run.errors;
    converted = clean.files();
  }
  const std::uint64_t temporarySize = std::uint64_t{kPlayers} * sizeof(PlayerRecordV18);
  for (const double share : {0.3, 0.8}) {
    SCOPED_TRACE(std::to_string(share) + " of DATA\\USERS.TMP");
    Workspace workspace(game);
    const fs::path temporary = workspace.path("DATA\\USERS.TMP");
    ChildRun child(programPath(program), {}, {.workingDirectory = workspace.gameDirectory()});
    child.send(answersInput(program.answers));
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (child.running() && std::chrono::steady_clock::now() < deadline) {
      std::error_code ec;
      if (fs::file_size(temporary, ec) >= static_cast<std::uint64_t>(share * temporarySize) && !ec) {
        child.terminate(kKilled);
        ended = true;
        break;
      }
    }
    EXPECT_TRUE(ended) << "the converter ended before the moment came";
    EXPECT_EQ(child.wait(60s), ExitStatus::exited(kKilled));

    const GameFiles left = workspace.files();
    for (const auto& [name, bytes] : game) {
      auto now = left.find(name);
      auto whole = converted.find(name);
      if (now == left.end()) {
        EXPECT_TRUE(whole == converted.end()) << name << " is missing";
        continue;
      }
      EXPECT_TRUE(now->second == bytes || (whole != converted.end() && now->second == whole->second))
          << name << " holds " << now->second.size() << " bytes, neither its old nor its converted self";
    }
    EXPECT_TRUE(left.at("DATA\\USERS.DAT") == game.at("DATA\\USERS.DAT")) << "ended, yet replaced";

    const testsupport::PipedRun again = runIn(program, workspace);
    EXPECT_EQ(again.status, ExitStatus::exited(0)) << again.output;
    EXPECT_EQ(differences(converted, workspace.files()), "");
  }
}

}  // namespace
}  // namespace quorvex::reliability
