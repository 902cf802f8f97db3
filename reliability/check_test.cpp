// --check with the built programs on the host's disk: what it ends with, its exit status, and that
// every file of the game is afterwards byte for byte as it was, with the same modification time.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "records/market_record.h"
#include "reliability/workspace.h"

namespace quorvex::reliability {
namespace {

namespace fs = std::filesystem;

// Every entry below a directory: its bytes and its modification time.
std::map<std::string, std::pair<Bytes, std::int64_t>> snapshot(const fs::path& directory) {
  std::map<std::string, std::pair<Bytes, std::int64_t>> entries;
  const GameFiles files = readGameDirectory(directory);
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    struct stat info {};
    ::lstat(entry.path().c_str(), &info);
    std::string name = entry.path().lexically_relative(directory).generic_string();
    for (char& c : name) {
      if (c == '/') c = '\\';
    }
    auto bytes = files.find(name);
    entries[name] = {bytes == files.end() ? Bytes{} : bytes->second,
                     std::int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec};
  }
  return entries;
}

// Runs `program --check` in the workspace and checks that nothing changed.
ProgramRun check(const ProgramUnderTest& program, const Workspace& workspace) {
  const auto before = snapshot(workspace.gameDirectory());
  ChildOptions options = workspace.options({});
  options.arguments = {"--check"};
  const ProgramRun run = runProgram(program, workspace, options);
  EXPECT_EQ(snapshot(workspace.gameDirectory()), before) << "the check changed the game";
  EXPECT_EQ(run.screen.find('\x1b'), std::string::npos);
  return run;
}

std::string lastLine(const std::string& screen) {
  const std::size_t end = screen.size() > 0 && screen.back() == '\n' ? screen.size() - 1 : screen.size();
  return screen.substr(screen.rfind('\n', end - 1) + 1);
}

class CheckTest : public testing::TestWithParam<const ProgramUnderTest*> {};

std::string programName(const testing::TestParamInfo<const ProgramUnderTest*>& info) { return info.param->name; }

TEST_P(CheckTest, AnOldGameCanGoAheadAndAFinishedOneHasNothingToConvert) {
  const ProgramUnderTest& program = *GetParam();
  Workspace workspace(sampleGame(sampleOf(program, 20, 5)));
  const ProgramRun old = check(program, workspace);
  EXPECT_EQ(old.exit, ChildExit::exited(0)) << old.screen << old.errors;
  EXPECT_EQ(lastLine(old.screen), "The run can go ahead.\n") << old.screen;
  EXPECT_NE(old.screen.find("DATA\\USERS.DAT holds 20 records in "), std::string::npos) << old.screen;

  ASSERT_EQ(runProgram(program, workspace).exit, ChildExit::exited(0));
  const ProgramRun finished = check(program, workspace);
  EXPECT_EQ(finished.exit, ChildExit::exited(0)) << finished.screen;
  // The converter ends with the program that takes the game on.
  const std::string ending = &program == &theConverter() ? "There is nothing to convert.\nThe game is 0.18 or 0.19 already: "
                                                    "quorvex-upgrader takes a 0.19 game to 0.20.\n"
                                                  : "There is nothing to convert.\n";
  EXPECT_TRUE(finished.screen.ends_with(ending)) << finished.screen;
}

TEST(CheckTest, ARefusedRecordIsNamedAndStopsTheRun) {
  const ProgramUnderTest& program = theConverter();
  GameFiles game = sampleGame(sampleOf(program, 4, 2));
  Bytes& market = game.at("DATA\\PLMARKET.DAT");
  ASSERT_GE(market.size(), 2 * sizeof(MarketRecordV17));
  market[sizeof(MarketRecordV17) + 2] = 15;
  Workspace workspace(game);
  const ProgramRun run = check(program, workspace);
  EXPECT_EQ(run.exit, ChildExit::exited(1));
  EXPECT_NE(run.screen.find("Record 2 of DATA\\PLMARKET.DAT holds 15 in byte_0002, outside 0..14.\n"),
            std::string::npos)
      << run.screen;
  EXPECT_EQ(lastLine(run.screen), "The run cannot go ahead: DATA\\PLMARKET.DAT cannot be converted.\n");
}

// A read-only DATA takes no temporary file, for root as for anyone: the check names it.
TEST_P(CheckTest, AReadOnlyDataDirectoryIsNamedForRootAndForAnotherUser) {
  const ProgramUnderTest& program = *GetParam();
  for (bool asRoot : {true, false}) {
    SCOPED_TRACE(asRoot ? "as root" : "as an unprivileged user");
    std::optional<Account> owner;
    if (asRoot && ::geteuid() != 0) continue;  // the other case runs as this user
    if (!asRoot && ::geteuid() == 0) owner = unprivilegedAccount();
    Workspace workspace(sampleGame(sampleOf(program, 3, 2)), owner);
    workspace.makeReadOnly("DATA");
    const ProgramRun run = check(program, workspace);
    EXPECT_EQ(run.exit, ChildExit::exited(1)) << run.screen << run.errors;
    EXPECT_NE(run.screen.find("DATA does not take new files.\n"), std::string::npos) << run.screen;
    EXPECT_TRUE(lastLine(run.screen).starts_with("The run cannot go ahead: ")) << run.screen;
  }
}

// A tmpfs of the test's own at `at`, with the mount's options, taken away again with it; `mounted`
// false where the machine does not let the test mount one.
struct Tmpfs {
  Tmpfs(fs::path path, const char* options) : at(std::move(path)) {
    fs::create_directories(at);
    mounted = ::mount("tmpfs", at.c_str(), "tmpfs", 0, options) == 0;
  }
  Tmpfs(const Tmpfs&) = delete;
  Tmpfs& operator=(const Tmpfs&) = delete;
  ~Tmpfs() {
    if (mounted) ::umount2(at.c_str(), MNT_DETACH);
  }
  fs::path at;
  bool mounted = false;
};

// A disk of 1 MB, a file system of the test's own, is too small for every new file beside its old one:
// the check gives the figures.
TEST(CheckTest, ADiskTooSmallForTheRunGivesTheFigures) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to mount a small file system";
  const ProgramUnderTest& program = theConverter();
  Workspace workspace(GameFiles{});
  const Tmpfs small(workspace.outside("small-disk"), "size=1m");
  if (!small.mounted) GTEST_SKIP() << "this machine does not let the test mount a tmpfs: " << std::strerror(errno);
  const fs::path& mountPoint = small.at;
  writeGameDirectory(mountPoint, sampleGame(sampleOf(program, 600, 2)));  // 788 kB of 0.17 players
  const auto before = snapshot(mountPoint);
  ChildOptions options = workspace.options({});
  options.workingDirectory = mountPoint;
  options.arguments = {"--check"};
  const ProgramRun run = runProgram(program, workspace, options);
  EXPECT_EQ(run.exit, ChildExit::exited(1)) << run.screen << run.errors;
  EXPECT_NE(run.screen.find("and the run needs 1.0 MB at its fullest.\nThat is every new file beside its old one.\n"),
            std::string::npos)
      << run.screen;
  EXPECT_EQ(lastLine(run.screen), "The run cannot go ahead: the disk has too little room for the run.\n");
  EXPECT_EQ(snapshot(mountPoint), before);
}

// A player file of 17 MiB, its bytes all there, on a disk of 24 MiB could never be written out
// converted: the check names it with both figures without reading its records, and the run refuses
// it before anything changes.
TEST(CheckTest, ADataFileTheDiskCouldNotHoldConvertedIsNamedAndRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to mount a small file system";
  const ProgramUnderTest& program = theConverter();
  Workspace workspace(GameFiles{});
  const Tmpfs small(workspace.outside("small-disk"), "size=24m");
  if (!small.mounted) GTEST_SKIP() << "this machine does not let the test mount a tmpfs: " << std::strerror(errno);
  const fs::path& mountPoint = small.at;
  GameFiles game = sampleGame(sampleOf(program, 3, 2));
  game["DATA\\USERS.DAT"] = testsupport::Bytes(std::size_t{17} << 20, 0);
  writeGameDirectory(mountPoint, game);
  const auto before = snapshot(mountPoint);
  const std::string named = "DATA\\USERS.DAT holds 17,825,792 bytes: converted, they would take ";
  ChildOptions options = workspace.options({"Y"});
  options.workingDirectory = mountPoint;
  options.arguments = {"--check"};
  const ProgramRun checked = runProgram(program, workspace, options);
  EXPECT_EQ(checked.exit, ChildExit::exited(1)) << checked.screen << checked.errors;
  EXPECT_NE(checked.screen.find(named), std::string::npos) << checked.screen;
  EXPECT_NE(checked.screen.find(" free on its disk. Make room there, or restore it from the backup.\n"),
            std::string::npos)
      << checked.screen;
  EXPECT_EQ(lastLine(checked.screen), "The run cannot go ahead: DATA\\USERS.DAT cannot be converted.\n");
  options.arguments = {};
  const ProgramRun run = runProgram(program, workspace, options);
  EXPECT_EQ(run.exit, ChildExit::exited(1)) << run.screen << run.errors;
  EXPECT_NE(run.screen.find(named), std::string::npos) << run.screen;
  EXPECT_TRUE(run.screen.ends_with("Nothing was changed.\n*Press a key*\n")) << run.screen;
  EXPECT_EQ(snapshot(mountPoint), before);
}

// A tmpfs of the test's own with room to spare but few inodes left: the check refuses the run that
// would run out of them part way, and the run stops before anything changes. A backup directory on a
// tmpfs is told as one that a restart empties.
TEST(CheckTest, TooFewFreeInodesAndABackupInMemoryAreTold) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to mount a file system";
  const ProgramUnderTest& program = theConverter();
  Workspace workspace(GameFiles{});
  const Tmpfs few(workspace.outside("few-inodes"), "size=64m,nr_inodes=25");
  if (!few.mounted) GTEST_SKIP() << "this machine does not let the test mount a tmpfs: " << std::strerror(errno);
  const fs::path& mountPoint = few.at;
  writeGameDirectory(mountPoint, sampleGame(sampleOf(program, 20, 2)));
  struct statvfs space {};
  ASSERT_EQ(::statvfs(mountPoint.c_str(), &space), 0);
  // The run makes eleven new files: a temporary file for each of the eight data files, TEMP.CFG, TEMP.VER
  // and QXCOMMIT.TMP.
  if (space.f_favail >= 11) GTEST_SKIP() << "the sample leaves " << space.f_favail << " inodes of the 25";
  const auto before = snapshot(mountPoint);
  ChildOptions options = workspace.options({});
  options.workingDirectory = mountPoint;
  options.arguments = {"--check"};
  const ProgramRun check = runProgram(program, workspace, options);
  EXPECT_EQ(check.exit, ChildExit::exited(1)) << check.screen << check.errors;
  EXPECT_NE(check.screen.find("(its free inodes)"), std::string::npos) << check.screen;
  EXPECT_TRUE(lastLine(check.screen).ends_with("can take too few new files.\n")) << check.screen;
  ChildOptions running = workspace.options(program.answers);
  running.workingDirectory = mountPoint;
  const ProgramRun run = runProgram(program, workspace, running);
  EXPECT_EQ(run.exit, ChildExit::exited(1)) << run.screen << run.errors;
  EXPECT_EQ(snapshot(mountPoint), before);

  // The backup of a game on the root disk, into a tmpfs.
  Workspace game(sampleGame(sampleOf(program, 3, 2)));
  const Tmpfs inMemory(game.outside("in-memory"), "size=16m");
  ASSERT_TRUE(inMemory.mounted) << std::strerror(errno);
  const fs::path& memory = inMemory.at;
  ChildOptions backup = game.options({});
  backup.arguments = {"--check", "--backup=" + (memory / "bk").string()};
  const ProgramRun told = runProgram(program, game, backup);
  EXPECT_EQ(told.exit, ChildExit::exited(0)) << told.screen << told.errors;
  EXPECT_NE(told.screen.find("lies on a file system in memory alone (a"), std::string::npos)
      << told.screen;
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, CheckTest, testing::Values(&theConverter(), &theUpgrader()), programName);

}  // namespace
}  // namespace quorvex::reliability
