// What a backup asks of the host's disk: a second name of a file, by a link where the file system
// shares the file and by a copy with its mode, owner and times elsewhere; the directory outside the
// game, placed by a host path; directories made, counted and removed; a rename that keeps the file as
// it is; and an interrupt that takes away what the backup made.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "toolkit/interrupted_run.h"
#include "toolkit/real_disk.h"

namespace quorvex {
namespace {

namespace fs = std::filesystem;

struct stat statOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info;
}

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// A game directory and, beside it, where its backup goes.
class RealDiskBackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "real_disk_backup_test.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    top = pattern;
    game = top / "game";
    fs::create_directories(game / "DATA");
    disk = std::make_unique<RealDisk>(game.string());
  }

  void TearDown() override {
    disk.reset();
    fs::remove_all(top);
  }

  void put(const fs::path& path, std::string_view contents, mode_t mode = 0644) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << contents;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
  }

  // Sets a file's times to a moment no run makes.
  static void stamp(const fs::path& path) {
    const timespec times[2] = {{1000000000, 111}, {1000000500, 222}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }

  fs::path top;
  fs::path game;
  std::unique_ptr<RealDisk> disk;
};

TEST_F(RealDiskBackupTest, OnOneFileSystemTheSecondNameIsALinkThatKeepsTheOldFileThroughItsReplacement) {
  put(game / "DATA" / "USERS.DAT", "old players", 0640);
  disk->placeOutside("../old");  // relative to the game directory
  Duplication way = Duplication::Copy;
  ASSERT_EQ(disk->checkDuplicate("DATA\\USERS.DAT", ":\\DATA\\USERS.DAT", way), 0) << "told before it is made";
  EXPECT_EQ(way, Duplication::Link);
  ASSERT_EQ(disk->makeDirectory(":"), 0);
  ASSERT_EQ(disk->makeDirectory(":\\DATA"), 0);
  Duplication made = Duplication::Copy;
  ASSERT_EQ(disk->duplicate("data\\users.dat", ":\\DATA\\USERS.DA$", "", true, made), 0);
  EXPECT_EQ(made, Duplication::Link);
  ASSERT_EQ(disk->renameAsIs(":\\DATA\\USERS.DA$", ":\\DATA\\USERS.DAT"), 0);
  const struct stat old = statOf(game / "DATA" / "USERS.DAT");
  const struct stat kept = statOf(top / "old" / "DATA" / "USERS.DAT");
  EXPECT_EQ(kept.st_ino, old.st_ino);
  EXPECT_EQ(kept.st_nlink, 2u);

  // The run replaces the file: the kept name holds the old one still, nothing copied.
  FileHandle handle = kNotOpen;
  ASSERT_EQ(disk->create("DATA\\USERS.TMP", "DATA\\USERS.DAT", handle), 0);
  const std::string bytes = "new players!";
  ASSERT_EQ(disk->write(handle, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}), 0);
  ASSERT_EQ(disk->close(handle), 0);
  ASSERT_EQ(disk->rename("DATA\\USERS.TMP", "DATA\\USERS.DAT", true), 0);
  EXPECT_EQ(slurp(game / "DATA" / "USERS.DAT"), bytes);
  EXPECT_EQ(slurp(top / "old" / "DATA" / "USERS.DAT"), "old players");
  EXPECT_EQ(statOf(top / "old" / "DATA" / "USERS.DAT").st_nlink, 1u);
  EXPECT_EQ(statOf(top / "old" / "DATA" / "USERS.DAT").st_mode & 07777, 0640u);
}

// The probe link that a run stopped at once left where the look asks whether links can be made,
// another name of the very file asked about, is taken away by the next look; a file of that name
// that is anything else stays as it was, and the look's answer stands.
TEST_F(RealDiskBackupTest, TheProbeLinkAStoppedRunLeftIsTakenAwayAndNoOtherFileOfItsName) {
  put(game / "DATA" / "USERS.DAT", "old players");
  put(game / "DATA" / "NPCS.DAT", "old characters");
  const fs::path probe = top / "old" / "QXPROBE.LN~";
  const struct {
    const char* what;
    std::function<void()> make;
    bool stays;
  } leftovers[] = {
      {"another name of the file asked about", [&] { fs::create_hard_link(game / "DATA" / "USERS.DAT", probe); }, false},
      {"another name of another game file", [&] { fs::create_hard_link(game / "DATA" / "NPCS.DAT", probe); }, true},
      {"a file of its own", [&] { put(probe, "mine"); }, true},
      {"a symbolic link to the file asked about",
       [&] { fs::create_symlink(game / "DATA" / "USERS.DAT", probe); }, true},
  };
  for (const auto& leftover : leftovers) {
    SCOPED_TRACE(leftover.what);
    fs::remove_all(top / "old");
    fs::create_directories(top / "old");
    leftover.make();
    struct stat before {};
    ASSERT_EQ(::lstat(probe.c_str(), &before), 0);
    RealDisk look(game.string());
    look.placeOutside("../old");
    Duplication way = Duplication::Copy;
    ASSERT_EQ(look.checkDuplicate("DATA\\USERS.DAT", ":\\DATA\\USERS.DAT", way), 0);
    EXPECT_EQ(way, Duplication::Link);
    struct stat after {};
    EXPECT_EQ(::lstat(probe.c_str(), &after) == 0, leftover.stays);
    if (leftover.stays) {
      EXPECT_EQ(after.st_ino, before.st_ino);
    }
    EXPECT_EQ(statOf(game / "DATA" / "USERS.DAT").st_nlink, 1u) << "no other name of it is left";
    EXPECT_EQ(slurp(game / "DATA" / "USERS.DAT"), "old players");
    EXPECT_EQ(slurp(game / "DATA" / "NPCS.DAT"), "old characters");
  }
}

TEST_F(RealDiskBackupTest, ACopyHasTheFilesBytesModeTimesAndAsRootItsOwner) {
  const fs::path file = game / "QUORVEX.CFG";
  put(file, std::string(3 * 1024 * 1024 + 17, 'c'), 0604);
  if (::geteuid() == 0) {
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_EQ(::chown(file.c_str(), nobody ? nobody->pw_uid : 65534, nobody ? nobody->pw_gid : 65534), 0);
  }
  stamp(file);
  disk->placeOutside((top / "old").string());  // absolute
  ASSERT_EQ(disk->makeDirectory(":"), 0);
  Duplication made = Duplication::Link;
  ASSERT_EQ(disk->duplicate("QUORVEX.CFG", ":\\QUORVEX.CFG", "", /*mayLink=*/false, made), 0);
  EXPECT_EQ(made, Duplication::Copy);
  const struct stat original = statOf(file);
  const struct stat copy = statOf(top / "old" / "QUORVEX.CFG");
  EXPECT_NE(copy.st_ino, original.st_ino);
  EXPECT_EQ(slurp(top / "old" / "QUORVEX.CFG"), slurp(file));
  EXPECT_EQ(copy.st_mode & 07777, 0604u);
  EXPECT_TRUE(sameTime(copy.st_mtim, original.st_mtim));
  EXPECT_EQ(copy.st_mtim.tv_sec, 1000000500);
  EXPECT_EQ(copy.st_atim.tv_sec, 1000000000);
  if (::geteuid() == 0) {
    EXPECT_EQ(copy.st_uid, original.st_uid);
    EXPECT_EQ(copy.st_gid, original.st_gid);
  }
  // A name that is taken is never written through.
  EXPECT_EQ(disk->duplicate("QUORVEX.CFG", ":\\QUORVEX.CFG", "", false, made), kAccessDenied);
  EXPECT_EQ(disk->duplicate("NONE.CFG", ":\\NONE.CFG", "", false, made), kFileNotFound);
}

// Another file system (a tmpfs of the test's own, as root): the second name is a copy, told so before
// the backup's directory is made, and the room is that of the other file system.
TEST_F(RealDiskBackupTest, AcrossFileSystemsTheSecondNameIsACopy) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to mount a file system of its own";
  const fs::path other = top / "other";
  fs::create_directories(other);
  if (::mount("tmpfs", other.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=8m") != 0) {
    GTEST_SKIP() << "this machine does not let the test mount a tmpfs: " << std::strerror(errno);
  }
  put(game / "DATA" / "USERS.DAT", "players", 0600);
  stamp(game / "DATA" / "USERS.DAT");
  disk->placeOutside((other / "old").string());
  Duplication way = Duplication::Link;
  EXPECT_EQ(disk->checkDuplicate("DATA\\USERS.DAT", ":\\DATA\\USERS.DAT", way), 0);
  EXPECT_EQ(way, Duplication::Copy);
  DiskRoom room;
  ASSERT_EQ(disk->room(":\\DATA\\USERS.DA$", "", room), 0);
  EXPECT_EQ(room.fileSystem, static_cast<std::uint64_t>(statOf(other).st_dev));
  EXPECT_LE(room.freeBytes, 8u * 1024 * 1024);
  ASSERT_EQ(disk->makeDirectory(":"), 0);
  ASSERT_EQ(disk->makeDirectory(":\\DATA"), 0);
  Duplication made = Duplication::Link;
  ASSERT_EQ(disk->duplicate("DATA\\USERS.DAT", ":\\DATA\\USERS.DAT", "", true, made), 0);
  EXPECT_EQ(made, Duplication::Copy);
  const struct stat copy = statOf(other / "old" / "DATA" / "USERS.DAT");
  EXPECT_EQ(slurp(other / "old" / "DATA" / "USERS.DAT"), "players");
  EXPECT_EQ(copy.st_mode & 07777, 0600u);
  EXPECT_EQ(copy.st_mtim.tv_sec, 1000000500);
  disk.reset();
  EXPECT_EQ(::umount2(other.c_str(), MNT_DETACH), 0);
}

TEST_F(RealDiskBackupTest, DirectoriesAreCountedMadeAndRemovedWithTheirErrorNumbers) {
  std::uint64_t entries = 9;
  EXPECT_EQ(disk->countEntries(":", entries), kPathNotFound) << "before it is placed";
  disk->placeOutside((top / "no-such" / "old").string());
  EXPECT_EQ(disk->countEntries(":", entries), kPathNotFound);
  EXPECT_EQ(disk->makeDirectory(":"), kPathNotFound);
  disk->placeOutside((top / "old").string());
  EXPECT_EQ(disk->countEntries(":", entries), kFileNotFound);
  EXPECT_EQ(disk->checkCreatable(":", ""), 0);
  ASSERT_EQ(disk->makeDirectory(":"), 0);
  EXPECT_EQ(disk->makeDirectory(":"), kAccessDenied) << "taken";
  ASSERT_EQ(disk->countEntries(":", entries), 0);
  EXPECT_EQ(entries, 0u);
  put(top / "old" / "KEPT.DAT", "x");
  ASSERT_EQ(disk->countEntries(":", entries), 0);
  EXPECT_EQ(entries, 1u);
  EXPECT_EQ(disk->countEntries(":\\KEPT.DAT", entries), kAccessDenied) << "a file";
  EXPECT_EQ(disk->removeDirectory(":"), kAccessDenied) << "not empty";
  EXPECT_EQ(disk->removeDirectory(":\\KEPT.DAT"), kAccessDenied);
  EXPECT_EQ(disk->makeNameDurable(":\\KEPT.DAT"), 0);
  fs::remove(top / "old" / "KEPT.DAT");
  EXPECT_EQ(disk->removeDirectory(":"), 0);
  EXPECT_FALSE(fs::exists(top / "old"));
  EXPECT_EQ(disk->removeDirectory(":"), kFileNotFound);
  // A directory without its owner's write bit takes no new entry, root's run included.
  ASSERT_EQ(::chmod(top.c_str(), 0555), 0);
  EXPECT_EQ(disk->makeDirectory(":"), kAccessDenied);
  EXPECT_NE(disk->checkCreatable(":", ""), 0);
  ASSERT_EQ(::chmod(top.c_str(), 0755), 0);
}

TEST_F(RealDiskBackupTest, RenameAsIsKeepsTheFilesOwnModeAndTimesAndALinkStaysALink) {
  put(game / "DATA" / "USERS.DA$", "put back", 0600);
  stamp(game / "DATA" / "USERS.DA$");
  put(top / "elsewhere" / "USERS.DAT", "converted", 0644);
  fs::create_symlink(top / "elsewhere" / "USERS.DAT", game / "DATA" / "USERS.DAT");
  ASSERT_EQ(disk->renameAsIs("DATA\\USERS.DA$", "DATA\\USERS.DAT"), 0);
  EXPECT_TRUE(fs::is_symlink(game / "DATA" / "USERS.DAT"));
  EXPECT_EQ(slurp(top / "elsewhere" / "USERS.DAT"), "put back");
  const struct stat put = statOf(top / "elsewhere" / "USERS.DAT");
  EXPECT_EQ(put.st_mode & 07777, 0600u);
  EXPECT_EQ(put.st_mtim.tv_sec, 1000000500);
  EXPECT_FALSE(fs::exists(game / "DATA" / "USERS.DA$"));
  EXPECT_EQ(disk->renameAsIs("DATA\\USERS.DA$", "DATA\\USERS.DAT"), kFileNotFound);
}

// An interrupt before the commit erases what the backup made, files first, then the directories that
// are empty by then; the file that was kept stays as it is.
TEST_F(RealDiskBackupTest, AnInterruptTakesAwayTheSecondNamesAndTheDirectoriesMade) {
  put(game / "DATA" / "USERS.DAT", "players");
  disk->placeOutside("../old");
  ASSERT_EQ(disk->makeDirectory(":"), 0);
  ASSERT_EQ(disk->makeDirectory(":\\DATA"), 0);
  Duplication made = Duplication::Copy;
  ASSERT_EQ(disk->duplicate("DATA\\USERS.DAT", ":\\DATA\\USERS.DA$", "", true, made), 0);
  ASSERT_EQ(disk->duplicate("DATA\\USERS.DAT", ":\\DATA\\USERS.CO$", "", false, made), 0);
  interrupted_run::eraseFilesFromHandler();
  EXPECT_FALSE(fs::exists(top / "old"));
  EXPECT_EQ(slurp(game / "DATA" / "USERS.DAT"), "players");
}

}  // namespace
}  // namespace quorvex
