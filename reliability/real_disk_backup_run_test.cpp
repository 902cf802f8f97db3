// The built programs with --backup=DIR and --restore=DIR on the host's disk. On the game's own file
// system the backup's files are the old files themselves (the inode the game's file had before the
// run, no byte copied); on another one (a tmpfs of the test's own, as root) they are copies with the
// old files' bytes, mode, owner and times. On a disk with room for the new files and not for copies
// of the old ones the backup still fits. A restore puts the game back byte for byte, and the same
// run over it gives the same game again.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "reliability/workspace.h"

namespace quorvex::reliability {
namespace {

namespace fs = std::filesystem;

const std::string kList = "QXBACKUP.TXT";

bool hasText(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

struct stat statOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

// Each file of the game as the host holds it, by DOS name.
std::map<std::string, struct stat> statsOf(const Workspace& workspace, const GameFiles& files) {
  std::map<std::string, struct stat> stats;
  for (const auto& [name, bytes] : files) stats[name] = statOf(workspace.path(name));
  return stats;
}

// The files of the game that a clean run replaced or deleted: every one whose bytes it changed.
GameFiles changedFiles(const GameFiles& before, const GameFiles& after) {
  GameFiles changed;
  for (const auto& [name, bytes] : before) {
    const auto now = after.find(name);
    if (now == after.end() || now->second != bytes) changed[name] = bytes;
  }
  return changed;
}

ProgramRun runWith(const ProgramUnderTest& program, const Workspace& workspace, const std::vector<std::string>& answers,
                   const std::string& argument) {
  ChildOptions options = workspace.options(answers);
  options.arguments = {argument};
  return runProgram(program, workspace, options);
}

// A run with --backup=`directory`, then the restore from it, then the same run again without one.
// Gives the backup as the run left it, with the host's look of each file before the run.
struct BackupRound {
  GameFiles backup;
  std::map<std::string, struct stat> before;
};

BackupRound runRound(const ProgramUnderTest& program, const Workspace& workspace, const GameFiles& game,
                     const CleanRun& clean, const std::string& directory, const fs::path& hostDirectory) {
  BackupRound round;
  round.before = statsOf(workspace, game);
  const ProgramRun run = runWith(program, workspace, program.answers, "--backup=" + directory);
  EXPECT_EQ(run.exit, ChildExit::exited(0)) << run.screen << run.errors;
  EXPECT_EQ(differences(clean.after, workspace.files()), "") << "not the game of a run without a backup";
  EXPECT_TRUE(hasText(run.screen, "The game as it was before the run is in " + directory + ".\n")) << run.screen;
  // Quoted for the shell where it holds a space.
  const std::string word = directory.find(' ') == std::string::npos ? directory : "'" + directory + "'";
  EXPECT_TRUE(hasText(run.screen, " --restore=" + word + "\n")) << run.screen;
  round.backup = readGameDirectory(hostDirectory);
  GameFiles kept = round.backup;
  EXPECT_EQ(kept.erase(kList), 1u) << "no list in the backup";
  EXPECT_EQ(differences(changedFiles(game, clean.after), kept), "") << "the backup is not the old game";

  const ProgramRun restore = runWith(program, workspace, {"Y", ""}, "--restore=" + directory);
  EXPECT_EQ(restore.exit, ChildExit::exited(0)) << restore.screen << restore.errors;
  EXPECT_TRUE(hasText(restore.screen, "DONE! The game is back as it was before the run that made the backup in " +
                                          directory + ".\n"))
      << restore.screen;
  EXPECT_EQ(differences(game, workspace.files()), "") << "the restore did not put the game back";
  EXPECT_EQ(differences(round.backup, readGameDirectory(hostDirectory)), "") << "the restore changed the backup";
  for (const auto& [name, bytes] : kept) {
    const struct stat now = statOf(workspace.path(name));
    EXPECT_EQ(now.st_mode, round.before.at(name).st_mode) << name;
    EXPECT_EQ(now.st_uid, round.before.at(name).st_uid) << name;
    EXPECT_NE(now.st_ino, statOf(hostPathOf(hostDirectory, name)).st_ino) << name << " shares its file with the backup";
  }

  const ProgramRun again = runProgram(program, workspace);
  EXPECT_EQ(again.exit, ChildExit::exited(0)) << again.screen << again.errors;
  EXPECT_EQ(differences(clean.after, workspace.files()), "") << "the run over the game put back differs";
  return round;
}

class RealDiskBackupRunTest : public testing::TestWithParam<const ProgramUnderTest*> {};

std::string programName(const testing::TestParamInfo<const ProgramUnderTest*>& info) { return info.param->name; }

// Beside the game directory, named relative to it: each file of the backup is the old file itself.
TEST_P(RealDiskBackupRunTest, OnTheGamesFileSystemTheBackupIsTheOldFilesThemselves) {
  const ProgramUnderTest& program = *GetParam();
  const CleanRun clean = cleanRunOf(program);
  ASSERT_EQ(clean.run.exit, ChildExit::exited(0)) << clean.run.screen << clean.run.errors;
  Workspace workspace(clean.before);
  const BackupRound round = runRound(program, workspace, clean.before, clean, "../old", workspace.outside("old"));
  for (const auto& [name, bytes] : round.backup) {
    if (name == kList) continue;
    const struct stat kept = statOf(hostPathOf(workspace.outside("old"), name));
    const struct stat& old = round.before.at(name);
    EXPECT_EQ(kept.st_dev, old.st_dev) << name;
    EXPECT_EQ(kept.st_ino, old.st_ino) << name << " is a copy, not the old file";
    EXPECT_EQ(kept.st_mtim.tv_sec, old.st_mtim.tv_sec) << name;
    EXPECT_EQ(kept.st_mode, old.st_mode) << name;
  }
}

// On a file system of its own (as root): each file of the backup is a copy, with the old file's mode,
// owner and modification time, one of them another user's with a mode of its own.
TEST_P(RealDiskBackupRunTest, OnAnotherFileSystemTheBackupIsCopiesWithModesOwnersAndTimes) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to mount a file system of its own and give files away";
  const ProgramUnderTest& program = *GetParam();
  const CleanRun clean = cleanRunOf(program);
  ASSERT_EQ(clean.run.exit, ChildExit::exited(0)) << clean.run.screen << clean.run.errors;
  Workspace workspace(clean.before);
  const fs::path mountPoint = workspace.outside("other-disk");
  fs::create_directories(mountPoint);
  if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=16m") != 0) {
    GTEST_SKIP() << "this machine does not let the test mount a tmpfs: " << std::strerror(errno);
  }
  struct Unmount {
    fs::path at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{mountPoint};
  const std::string players = "DATA\\USERS.DAT";
  const Account other = unprivilegedAccount();
  ASSERT_EQ(::chown(workspace.path(players).c_str(), other.user, other.group), 0) << std::strerror(errno);
  ASSERT_EQ(::chmod(workspace.path(players).c_str(), 0640), 0) << std::strerror(errno);

  const fs::path backup = mountPoint / "old game";
  const BackupRound round = runRound(program, workspace, clean.before, clean, backup.string(), backup);
  for (const auto& [name, bytes] : round.backup) {
    if (name == kList) continue;
    const struct stat kept = statOf(hostPathOf(backup, name));
    const struct stat& old = round.before.at(name);
    EXPECT_NE(kept.st_dev, old.st_dev) << name;
    EXPECT_EQ(kept.st_mode, old.st_mode) << name;
    EXPECT_EQ(kept.st_uid, old.st_uid) << name;
    EXPECT_EQ(kept.st_gid, old.st_gid) << name;
    EXPECT_EQ(kept.st_mtim.tv_sec, old.st_mtim.tv_sec) << name;
    EXPECT_EQ(kept.st_mtim.tv_nsec, old.st_mtim.tv_nsec) << name;
  }
  EXPECT_EQ(statOf(hostPathOf(backup, players)).st_uid, other.user);
}

// The room a file of `bytes` takes on a tmpfs: whole pages.
std::uint64_t pages(std::uint64_t bytes) { return (bytes + 4095) / 4096; }

// A disk (a tmpfs of the test's own, as root) with room for the run's new files beside the old ones
// and not for copies of the old ones as well: the run with its backup beside the game on that disk
// goes through, so the backup took no room of its own, and the disk then holds exactly the pages of
// the new game, of the old files and of the backup's list.
TEST_P(RealDiskBackupRunTest, OnADiskWithoutRoomForCopiesTheBackupStillFits) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to mount a file system of a fixed size";
  const ProgramUnderTest& program = *GetParam();
  const GameFiles game = sampleGame(sampleOf(program, 600, 40));
  Workspace plain(game);
  ASSERT_EQ(runProgram(program, plain).exit, ChildExit::exited(0));
  const GameFiles converted = plain.files();
  std::uint64_t oldPages = 0, oldKept = 0, newPages = 0;
  for (const auto& [name, bytes] : game) oldPages += pages(bytes.size());
  for (const auto& [name, bytes] : changedFiles(game, converted)) oldKept += pages(bytes.size());
  for (const auto& [name, bytes] : converted) {
    if (game.count(name) == 0 || game.at(name) != bytes) newPages += pages(bytes.size());
  }
  // Beside the new files: two pages a file and the records, as the run counts them, and no more.
  const std::uint64_t slack = 2 * (game.size() + 4) + 8;
  ASSERT_GT(oldKept, slack) << "the game is too small to tell links from copies";
  const std::uint64_t size = (oldPages + newPages + slack) * 4096;

  Workspace workspace(GameFiles{});
  const fs::path mountPoint = workspace.outside("small-disk");
  fs::create_directories(mountPoint);
  const std::string options = "size=" + std::to_string(size);
  if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    GTEST_SKIP() << "this machine does not let the test mount a tmpfs: " << std::strerror(errno);
  }
  struct Unmount {
    fs::path at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{mountPoint};
  writeGameDirectory(mountPoint / "game", game);
  ChildOptions run = workspace.options(program.answers);
  run.workingDirectory = mountPoint / "game";
  run.arguments = {"--backup=../old"};
  const ProgramRun kept = runProgram(program, workspace, run);
  ASSERT_EQ(kept.exit, ChildExit::exited(0)) << kept.screen << kept.errors;
  EXPECT_EQ(differences(converted, readGameDirectory(mountPoint / "game")), "");
  GameFiles backup = readGameDirectory(mountPoint / "old");
  ASSERT_EQ(backup.count(kList), 1u);
  const std::uint64_t listPages = pages(backup.at(kList).size());
  backup.erase(kList);
  EXPECT_EQ(differences(changedFiles(game, converted), backup), "");
  struct statvfs disk {};
  ASSERT_EQ(::statvfs(mountPoint.c_str(), &disk), 0);
  EXPECT_EQ((disk.f_blocks - disk.f_bfree) * disk.f_frsize / 4096, oldPages + newPages + listPages);
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, RealDiskBackupRunTest, testing::Values(&theConverter(), &theUpgrader()),
                         programName);

}  // namespace
}  // namespace quorvex::reliability
