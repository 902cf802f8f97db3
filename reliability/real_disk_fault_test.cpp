// The built programs on the host's disk, under faults that no test disk stands in for: a disk that
// fills up, a kill -9 in the middle of a large player file, read-only files and directories as root
// and as an unprivileged user. Each run reads its answers from a file, as in an operator's scripted
// run, and its screen is read through a pipe.
//
// Where an outcome is fixed, the screen and the files are compared byte for byte with the same run
// on the test disk, set up with the same fault and the same date.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <optional>

#include "records/game_files.h"
#include "records/player_record_v17.h"
#include "records/player_record_v18.h"
#include "reliability/child_process.h"
#include "reliability/whole_run.h"
#include "reliability/workspace.h"

namespace quorvex::reliability {
namespace {

namespace fs = std::filesystem;

class FullDiskTest : public testing::TestWithParam<const ProgramUnderTest*> {};

std::string programName(const testing::TestParamInfo<const ProgramUnderTest*>& info) { return info.param->name; }

// A limit on the size of a file stands in for a full disk: the write of the large non-player
// temporary file really fails. The run says so where it happens and stops before the commit, with
// every file of the game as it was and no temporary file left. Given room again, the program run
// once more finishes the job: the installation is then exactly what one uninterrupted run makes of it.
TEST_P(FullDiskTest, AFullDiskStopsTheRunWithNothingChangedAndARunWithRoomFinishesTheJob) {
  const ProgramUnderTest& program = *GetParam();
  const GameFiles game = sampleGame(sampleOf(program, 2, 400));
  Workspace workspace(game);
  ChildOptions options = workspace.options(program.answers);
  options.fileSizeLimit = 128 * 1024;
  const CalendarDate date = SystemClock().today();
  const ProgramRun run = runProgram(program, workspace, options);
  if (!(SystemClock().today() == date)) GTEST_SKIP() << "the date changed during the run";

  EXPECT_EQ(run.exit, ChildExit::exited(1)) << run.errors;
  const std::string version = program.version == sample::GameVersion::V017 ? "0.18" : "0.20";
  EXPECT_TRUE(run.screen.ends_with("Converting DATA\\NPCS.DAT to " + version +
                                   " format...File-Alert! Unable to WRITE : FILEX\nDATA\\NPCS.DAT left unchanged.\n"
                                   "\nNothing was changed.\n*Press a key*\n"))
      << run.screen;
  EXPECT_EQ(differences(game, workspace.files()), "");

  // The same run on the test disk, its first write of the temporary file failing.
  const RunOutcome model = runWholeProgram(
      program, game,
      DiskSetup{.fault = {.nth = 1, .error = 101, .op = DiskOp::Write, .file = "DATA\\NPCS.TMP"}, .date = date});
  EXPECT_EQ(textDifference(model.text, run.screen), "");
  EXPECT_EQ(differences(model.files, workspace.files()), "");

  const ProgramRun again = runProgram(program, workspace);
  const RunOutcome uninterrupted = runWholeProgram(program, game, DiskSetup{.date = date});
  if (!(SystemClock().today() == date)) GTEST_SKIP() << "the date changed during the runs";
  EXPECT_EQ(again.exit, ChildExit::exited(0)) << again.screen;
  EXPECT_EQ(differences(uninterrupted.files, workspace.files()), "");
}

// A disk that fills up while TEMP.CFG is written, every data file's new version having fitted: the
// fatal stop names TEMP.CFG (its write, or its close, which hands the last buffered bytes over), and
// the game is exactly as it was, the data files' new versions erased with TEMP.CFG. The upgrader
// gets one player record (and a limit that it fits), since it updates QUORVEX.CFG only in a run that
// upgrades records.
TEST_P(FullDiskTest, AFullDiskAtTheConfigurationChangesNothing) {
  const ProgramUnderTest& program = *GetParam();
  const bool upgrader = &program == &theUpgrader();
  const rlim_t kLimit = upgrader ? 1400 : 1000;
  sample::SampleOptions options = sampleOf(program, upgrader ? 1 : 0, 0);
  options.mail = 0;
  const GameFiles game = sampleGame(options);
  GameFiles converted;
  {
    Workspace clean(game);
    ASSERT_EQ(runProgram(program, clean).exit, ChildExit::exited(0));
    converted = clean.files();
  }
  ASSERT_GT(converted.at("QUORVEX.CFG").size(), kLimit);

  Workspace workspace(game);
  ChildOptions limited = workspace.options(program.answers);
  limited.fileSizeLimit = kLimit;
  const ProgramRun run = runProgram(program, workspace, limited);
  EXPECT_EQ(run.exit, ChildExit::exited(101)) << run.errors;
  const bool named = run.screen.ends_with(" format...\nNothing was changed.\nRuntime error 101 at write of TEMP.CFG.\n") ||
                     run.screen.ends_with(" format...\nNothing was changed.\nRuntime error 101 at close of TEMP.CFG.\n");
  EXPECT_TRUE(named) << run.screen.substr(run.screen.size() > 200 ? run.screen.size() - 200 : 0);
  EXPECT_EQ(differences(game, workspace.files()), "");
}

// A temporary file's name that an earlier run, or someone else, left as a symbolic link: the pass
// replaces the name, and what the link points at (here a file outside the game) stays as it was.
TEST(LeftoverTest, ATemporaryNameThatIsALinkLeavesWhatItPointsAt) {
  const ProgramUnderTest& program = theConverter();
  const GameFiles game = sampleGame(sampleOf(program, 3, 2));
  GameFiles converted;
  {
    Workspace clean(game);
    ASSERT_EQ(runProgram(program, clean).exit, ChildExit::exited(0));
    converted = clean.files();
  }
  Workspace workspace(game);
  const std::string precious = "a file of someone else's\n";
  writeGameDirectory(workspace.outside("elsewhere"), {{"PRECIOUS.TXT", Bytes(precious.begin(), precious.end())}});
  fs::create_symlink(workspace.outside("elsewhere") / "PRECIOUS.TXT", workspace.path("DATA\\USERS.TMP"));

  const ProgramRun run = runProgram(program, workspace);
  EXPECT_EQ(run.exit, ChildExit::exited(0)) << run.errors;
  const GameFiles elsewhere = readGameDirectory(workspace.outside("elsewhere"));
  EXPECT_TRUE(elsewhere.at("PRECIOUS.TXT") == Bytes(precious.begin(), precious.end()))
      << "the file the link points at was overwritten";
  EXPECT_FALSE(fs::is_symlink(workspace.path("DATA\\USERS.DAT"))) << "DATA\\USERS.DAT is a link out of the game";
  EXPECT_EQ(differences(converted, workspace.files()), "");
}

constexpr std::uint32_t kKillPlayers = 30000;
constexpr std::uint32_t kKillNonPlayers = 20000;

// `count` records: those of `file` over and over.
Bytes repeatedRecords(const Bytes& file, std::size_t recordSize, std::size_t count) {
  const std::size_t records = file.size() / recordSize;
  Bytes bytes;
  bytes.reserve(count * recordSize);
  for (std::size_t k = 0; k < count; ++k) {
    const auto first = file.begin() + static_cast<std::ptrdiff_t>((k % records) * recordSize);
    bytes.insert(bytes.end(), first, first + static_cast<std::ptrdiff_t>(recordSize));
  }
  return bytes;
}

// A game with large player files (the records of a smaller sample over and over, which is far
// quicker to make), and what a whole run makes of it: made once for the moments a test process
// runs, on the day it was made.
struct KillInstallations {
  GameFiles before;
  GameFiles converted;
  CalendarDate date;
};

const KillInstallations& killInstallations() {
  static const KillInstallations made = [] {
    KillInstallations result;
    result.before = sampleGame(sampleOf(theConverter(), 500, 300));
    for (auto [name, count] : {std::pair{kUsersFile.data, kKillPlayers}, std::pair{kNpcsFile.data, kKillNonPlayers}}) {
      Bytes& file = result.before.at(std::string(name));
      file = repeatedRecords(file, sizeof(PlayerRecordV17), count);
    }
    result.date = SystemClock().today();
    Workspace clean(result.before);
    const ProgramRun run = runProgram(theConverter(), clean);
    if (!(run.exit == ChildExit::exited(0))) throw std::runtime_error("the clean run failed: " + run.errors);
    result.converted = clean.files();
    return result;
  }();
  return made;
}

struct KillMoment {
  const char* name;
  double share;  // of the temporary file written; above 1 once it has replaced the data file
};

void PrintTo(const KillMoment& moment, std::ostream* out) { *out << moment.name; }

class KillTest : public testing::TestWithParam<KillMoment> {};

// kill -9 while the converter works through a large player file, at several moments: before, in the
// middle of and near the end of its temporary file, and right after the rename. Every file is then
// its old self or exactly what a whole run makes of it; and the converter run again over what is
// left finishes the job, leaving exactly what one uninterrupted run leaves.
TEST_P(KillTest, AKilledConverterLeavesEveryFileOldOrCompletelyNewAndARunAgainFinishesTheJob) {
  const ProgramUnderTest& program = theConverter();
  const KillMoment moment = GetParam();
  const GameFiles& game = killInstallations().before;
  const GameFiles& converted = killInstallations().converted;
  ASSERT_EQ(converted.at("DATA\\USERS.DAT").size(), std::size_t{kKillPlayers} * sizeof(PlayerRecordV18));

  const std::uint64_t temporarySize = std::uint64_t{kKillPlayers} * sizeof(PlayerRecordV18);
  Workspace workspace(game);
  const fs::path temporary = workspace.path("DATA\\USERS.TMP");
  const fs::path players = workspace.path("DATA\\USERS.DAT");
  ChildProcess child(workspace.program(program), workspace.options(program.answers));
  std::uint64_t seen = 0;
  bool killed = false;
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (child.running() && std::chrono::steady_clock::now() < deadline) {
    std::error_code ec;
    const std::uint64_t size = fs::file_size(temporary, ec);
    if (ec) {
      // No temporary file: not made yet, or renamed over the data file already.
      const bool replaced = fs::file_size(players, ec) == temporarySize && !ec;
      if (moment.share > 1 && replaced) {
        child.signal(SIGKILL);
        killed = true;
        break;
      }
      continue;
    }
    seen = size;
    if (moment.share <= 1 && size >= static_cast<std::uint64_t>(moment.share * temporarySize)) {
      child.signal(SIGKILL);
      killed = true;
      break;
    }
  }
  const ChildExit exit = child.wait(60s);
  const double share = 100.0 * static_cast<double>(seen) / static_cast<double>(temporarySize);
  std::cout << "kill at " << moment.name << ": " << (killed ? "killed" : "not killed") << " with " << share
            << "% of DATA\\USERS.TMP seen\n";
  EXPECT_TRUE(killed) << "the converter ended before the moment came: " << exit;
  EXPECT_EQ(exit, ChildExit::signalled(SIGKILL));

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
  if (moment.share > 1) {
    EXPECT_TRUE(left.at("DATA\\USERS.DAT") == converted.at("DATA\\USERS.DAT")) << "DATA\\USERS.DAT not replaced";
  }

  const ProgramRun again = runProgram(program, workspace);
  // The section files get the date of the run that converts them.
  if (!(SystemClock().today() == killInstallations().date)) GTEST_SKIP() << "the date changed since the clean run";
  EXPECT_EQ(again.exit, ChildExit::exited(0)) << again.errors;
  EXPECT_EQ(differences(converted, workspace.files()), "");
}

INSTANTIATE_TEST_SUITE_P(SeveralMoments, KillTest,
                         testing::Values(KillMoment{"10%", 0.1}, KillMoment{"50%", 0.5}, KillMoment{"90%", 0.9},
                                         KillMoment{"renamed", 2.0}),
                         [](const testing::TestParamInfo<KillMoment>& info) {
                           std::string name = info.param.name;
                           return name == "renamed" ? name : "at" + name.substr(0, name.size() - 1) + "percent";
                         });

// Who runs a program: root, or an unprivileged user who owns the game directory.
enum class RunAs { Root, Unprivileged };

struct ReadOnlyCase {
  const ProgramUnderTest* program;
  std::string readOnly;  // a file's DOS name, or "DATA" for the directory
  RunAs user;
};

void PrintTo(const ReadOnlyCase& c, std::ostream* out) {
  *out << c.program->name << " with " << c.readOnly << " read-only, as "
       << (c.user == RunAs::Root ? "root" : "an unprivileged user");
}

std::string readOnlyCaseName(const testing::TestParamInfo<ReadOnlyCase>& info) {
  std::string name = info.param.program->name + "_";
  for (char c : info.param.readOnly) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name + (info.param.user == RunAs::Root ? "_root" : "_unprivileged");
}

class ReadOnlyTest : public testing::TestWithParam<ReadOnlyCase> {};

// A read-only file or directory gives the alerts of the run on the test disk with the same file or
// directory read-only, byte for byte, and the same files; the read-only one stays as it was.
TEST_P(ReadOnlyTest, TheAlertsOfTheTestDiskAndTheFileUnchanged) {
  const ReadOnlyCase& c = GetParam();
  const ProgramUnderTest& program = *c.program;
  const bool directory = c.readOnly == "DATA";
  const GameFiles game = sampleGame(sampleOf(program, 3, 2));
  // As root, the unprivileged runs drop to another user; otherwise the test's own user is one.
  std::optional<Account> owner;
  if (c.user == RunAs::Root) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: the case runs the program as root";
  } else if (::geteuid() == 0) {
    owner = unprivilegedAccount();
  }
  Workspace workspace(game, owner);
  const ChildOptions options = workspace.options(program.answers);
  workspace.makeReadOnly(c.readOnly);

  const CalendarDate date = SystemClock().today();
  const ProgramRun run = runProgram(program, workspace, options);
  if (!(SystemClock().today() == date)) GTEST_SKIP() << "the date changed during the run";
  DiskSetup setup{.date = date};
  if (directory) {
    setup.readOnlyDirectory = "DATA";
  } else {
    setup.readOnlyFiles = {c.readOnly};
  }
  const RunOutcome model = runWholeProgram(program, game, setup);

  EXPECT_EQ(textDifference(model.text, run.screen), "");
  EXPECT_EQ(run.exit, ChildExit::exited(model.status)) << run.errors;
  const GameFiles after = workspace.files();
  EXPECT_EQ(differences(model.files, after), "");
  if (directory) {
    std::string changed;
    for (const auto& [name, bytes] : game) {
      if (name.starts_with("DATA\\") && !(after.count(name) != 0 && after.at(name) == bytes)) changed += " " + name;
    }
    EXPECT_EQ(changed, "") << "changed in the read-only directory";
  } else {
    EXPECT_TRUE(after.at(c.readOnly) == game.at(c.readOnly)) << c.readOnly << " changed";
  }
}

std::vector<ReadOnlyCase> readOnlyCases() {
  std::vector<ReadOnlyCase> cases;
  for (RunAs user : {RunAs::Root, RunAs::Unprivileged}) {
    for (const char* name : {"DATA\\KING.DAT", "DATA\\NPCS.DAT", "QUORVEX.CFG", "DATA"}) {
      cases.push_back({&theConverter(), name, user});
    }
    for (const char* name : {"DATA\\USERS.DAT", "QUORVEX.CFG", "DATA"}) cases.push_back({&theUpgrader(), name, user});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, FullDiskTest, testing::Values(&theConverter(), &theUpgrader()), programName);
INSTANTIATE_TEST_SUITE_P(BothPrograms, ReadOnlyTest, testing::ValuesIn(readOnlyCases()), readOnlyCaseName);

}  // namespace
}  // namespace quorvex::reliability
