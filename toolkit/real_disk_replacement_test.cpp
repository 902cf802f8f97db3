// How RealDisk makes a temporary file and replaces a file with it: new and exclusive over whatever was
// left under its name, private while it is written, and then given the replaced file's mode (and, as
// root, its owner and group); a file behind a symbolic link is replaced where it lies, and the link
// stays.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "testsupport/bytes.h"
#include "toolkit/real_disk.h"

namespace quorvex {
namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;
using testsupport::bytesOf;
using ::testing::ElementsAre;

// Sets the process's umask for a scope.
class Umask {
 public:
  explicit Umask(mode_t mask) : saved_(::umask(mask)) {}
  ~Umask() { ::umask(saved_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t saved_;
};

class RealDiskReplacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "real_disk_replacement.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    top = pattern;
    root = top / "game";
    fs::create_directories(root / "DATA");
    fs::create_directories(top / "elsewhere");
    disk = std::make_unique<RealDisk>(root.string());
  }

  void TearDown() override {
    disk.reset();
    std::error_code ignored;
    fs::remove_all(top, ignored);
  }

  // `path` is relative to the directory above the game: "game/DATA/USERS.DAT", "elsewhere/x".
  void put(const std::string& path, std::string_view contents, mode_t mode = 0644) const {
    std::ofstream(top / path, std::ios::binary) << contents;
    ASSERT_EQ(::chmod((top / path).c_str(), mode), 0);
  }

  Bytes slurp(const std::string& path) const {
    std::ifstream in(top / path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  struct stat lstatOf(const std::string& path) const {
    struct stat info {};
    EXPECT_EQ(::lstat((top / path).c_str(), &info), 0) << path;
    return info;
  }

  std::vector<std::string> entries(const std::string& path) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(top / path)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Creates `name` as the temporary file of `replacing`, writes `contents` into it and closes it.
  int createWith(std::string_view name, std::string_view replacing, std::string_view contents) {
    FileHandle handle = kNotOpen;
    const int error = disk->create(name, replacing, handle);
    if (error != 0) return error;
    EXPECT_EQ(disk->write(handle, bytesOf(contents)), 0);
    EXPECT_EQ(disk->close(handle), 0);
    return 0;
  }

  fs::path top;
  fs::path root;
  std::unique_ptr<RealDisk> disk;
};

struct Leftover {
  const char* what;
  std::function<void(const fs::path& name, const fs::path& outside)> make;
  int expected;  // what create gives
};

// Whatever an earlier run, or someone else, left under a temporary file's name is removed and the
// file made anew; nothing is written through it. A directory or a read-only file keeps the name.
TEST_F(RealDiskReplacementTest, ALeftoverUnderTheTemporaryNameIsNeverWrittenThrough) {
  const std::vector<Leftover> leftovers = {
      {"a file", [](const fs::path& name, const fs::path&) { std::ofstream(name) << "old temporary file"; }, 0},
      {"a hard link to a file outside", [](const fs::path& name, const fs::path& outside) { fs::create_hard_link(outside, name); }, 0},
      {"a symbolic link to a file outside",
       [](const fs::path& name, const fs::path& outside) { fs::create_symlink(outside, name); }, 0},
      {"a dangling symbolic link",
       [](const fs::path& name, const fs::path& outside) { fs::create_symlink(outside.parent_path() / "NEW.DAT", name); },
       0},
      {"a symbolic link to a directory",
       [](const fs::path& name, const fs::path& outside) { fs::create_directory_symlink(outside.parent_path(), name); },
       0},
      {"a named pipe", [](const fs::path& name, const fs::path&) { ASSERT_EQ(::mkfifo(name.c_str(), 0644), 0); }, 0},
      {"a read-only file",
       [](const fs::path& name, const fs::path&) {
         std::ofstream(name) << "old temporary file";
         ASSERT_EQ(::chmod(name.c_str(), 0444), 0);
       },
       kAccessDenied},
      {"a directory", [](const fs::path& name, const fs::path&) { fs::create_directory(name); }, kAccessDenied},
  };
  put("game/DATA/USERS.DAT", "players");
  put("elsewhere/PRECIOUS.DAT", "someone else's");
  for (const Leftover& leftover : leftovers) {
    SCOPED_TRACE(leftover.what);
    const fs::path name = root / "DATA" / "USERS.TMP";
    leftover.make(name, top / "elsewhere" / "PRECIOUS.DAT");
    EXPECT_EQ(disk->checkCreatable("DATA\\USERS.TMP", ""), leftover.expected) << "the check and the create disagree";
    EXPECT_EQ(createWith("DATA\\USERS.TMP", "DATA\\USERS.DAT", "converted"), leftover.expected);

    EXPECT_EQ(slurp("elsewhere/PRECIOUS.DAT"), bytesOf("someone else's"));
    EXPECT_EQ(lstatOf("elsewhere/PRECIOUS.DAT").st_nlink, 1u);
    EXPECT_THAT(entries("elsewhere"), ElementsAre("PRECIOUS.DAT"));
    EXPECT_EQ(slurp("game/DATA/USERS.DAT"), bytesOf("players"));
    if (leftover.expected == 0) {
      const struct stat made = lstatOf("game/DATA/USERS.TMP");
      EXPECT_TRUE(S_ISREG(made.st_mode));
      EXPECT_EQ(made.st_nlink, 1u);
      EXPECT_EQ(made.st_mode & 07777, 0600u);
      EXPECT_EQ(slurp("game/DATA/USERS.TMP"), bytesOf("converted"));
    }
    std::error_code ignored;
    fs::permissions(name, fs::perms::owner_write, fs::perm_options::add | fs::perm_options::nofollow, ignored);
    fs::remove_all(name);
  }
}

// The file is private while it is written, whatever the umask, and takes the replaced file's
// permission bits only with the rename.
TEST_F(RealDiskReplacementTest, ATemporaryFileIsPrivateAndTheReplacedFileKeepsItsMode) {
  for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}, mode_t{0277}}) {
    for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0664}, mode_t{0755}}) {
      SCOPED_TRACE(testing::Message() << "umask " << std::oct << mask << ", mode " << mode);
      Umask umask(mask);
      put("game/DATA/USERS.DAT", "players", mode);
      FileHandle handle = kNotOpen;
      ASSERT_EQ(disk->create("DATA\\USERS.TMP", "DATA\\USERS.DAT", handle), 0);
      EXPECT_EQ(lstatOf("game/DATA/USERS.TMP").st_mode & 07777, 0600u);
      ASSERT_EQ(disk->write(handle, bytesOf("converted")), 0);
      ASSERT_EQ(disk->close(handle), 0);
      EXPECT_EQ(lstatOf("game/DATA/USERS.TMP").st_mode & 07777, 0600u);

      ASSERT_EQ(disk->rename("DATA\\USERS.TMP", "DATA\\USERS.DAT", true), 0);
      EXPECT_EQ(lstatOf("game/DATA/USERS.DAT").st_mode & 07777, mode);
      EXPECT_EQ(slurp("game/DATA/USERS.DAT"), bytesOf("converted"));
      EXPECT_THAT(entries("game/DATA"), ElementsAre("USERS.DAT"));
    }
  }
}

// Without replacing, the file takes a name that nothing had, and gets the mode any new file there
// would have; onto a taken name it stays as private as it was.
TEST_F(RealDiskReplacementTest, ARenameWithoutReplaceGivesTheModeOfANewFile) {
  Umask umask(027);
  put("game/DATA/USERS.DAT", "players", 0600);
  ASSERT_EQ(createWith("DATA\\USERS.TMP", "DATA\\USERS.DAT", "converted"), 0);
  EXPECT_EQ(disk->rename("DATA\\USERS.TMP", "DATA\\USERS.DAT", false), kAccessDenied);
  EXPECT_EQ(lstatOf("game/DATA/USERS.TMP").st_mode & 07777, 0600u);

  ASSERT_EQ(disk->erase("DATA\\USERS.DAT"), 0);
  ASSERT_EQ(disk->rename("DATA\\USERS.TMP", "DATA\\USERS.DAT", false), 0);
  EXPECT_EQ(lstatOf("game/DATA/USERS.DAT").st_mode & 07777, 0640u);
  EXPECT_EQ(slurp("game/DATA/USERS.DAT"), bytesOf("converted"));
}

TEST_F(RealDiskReplacementTest, AsRootTheReplacedFileKeepsItsOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "not running as root: only root may give a file to another user";
  const passwd* nobody = ::getpwnam("nobody");
  const uid_t user = nobody != nullptr ? nobody->pw_uid : 65534;
  const gid_t group = nobody != nullptr ? nobody->pw_gid : 65534;
  for (const char* name : {"DATA\\USERS.DAT", "QUORVEX.CFG"}) {
    SCOPED_TRACE(name);
    const std::string path = std::string("game/") + (name[0] == 'D' ? "DATA/USERS.DAT" : "QUORVEX.CFG");
    const std::string temporary = name[0] == 'D' ? "DATA\\USERS.TMP" : "TEMP.CFG";
    put(path, "old", 0640);
    ASSERT_EQ(::chown((top / path).c_str(), user, group), 0);
    ASSERT_EQ(createWith(temporary, name, "new"), 0);
    std::string temporaryPath;
    ASSERT_EQ(disk->hostPath(temporary, temporaryPath), 0);
    struct stat made {};
    ASSERT_EQ(::lstat(temporaryPath.c_str(), &made), 0);
    EXPECT_EQ(made.st_uid, ::geteuid()) << "the temporary file is the run's own while it is written";
    EXPECT_EQ(made.st_mode & 07777, 0600u);

    ASSERT_EQ(disk->rename(temporary, name, true), 0);
    const struct stat after = lstatOf(path);
    EXPECT_EQ(after.st_uid, user);
    EXPECT_EQ(after.st_gid, group);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(slurp(path), bytesOf("new"));
  }
}

struct LinkShape {
  const char* what;
  std::function<void(const fs::path& top)> make;  // makes game/DATA/USERS.DAT lead to `final`
  std::string final;                              // below the directory above the game
};

// A data file that is a symbolic link (through one link or several) stays one: the file it leads to
// is replaced, through a temporary file beside it, which every later operation on the temporary
// file's name finds there.
TEST_F(RealDiskReplacementTest, AFileBehindALinkIsReplacedWhereItLiesAndTheLinkStays) {
  const std::vector<LinkShape> shapes = {
      {"an absolute link",
       [](const fs::path& top) { fs::create_symlink(top / "elsewhere" / "users.dat", top / "game/DATA/USERS.DAT"); },
       "elsewhere/users.dat"},
      {"a relative link",
       [](const fs::path& top) { fs::create_symlink("../../elsewhere/users.dat", top / "game/DATA/USERS.DAT"); },
       "elsewhere/users.dat"},
      {"two links, the second relative to where it lies",
       [](const fs::path& top) {
         fs::create_symlink("../LINK.DAT", top / "game/DATA/USERS.DAT");
         fs::create_symlink("../elsewhere/users.dat", top / "game/LINK.DAT");
       },
       "elsewhere/users.dat"},
      {"a link within the directory",
       [](const fs::path& top) { fs::create_symlink("USERS.BAK", top / "game/DATA/USERS.DAT"); },
       "game/DATA/USERS.BAK"},
  };
  for (const LinkShape& shape : shapes) {
    SCOPED_TRACE(shape.what);
    put(shape.final, "players", 0640);
    shape.make(top);
    const std::string link = fs::read_symlink(root / "DATA" / "USERS.DAT");
    const std::string beside = fs::path(shape.final).parent_path() / "USERS.TMP";

    ASSERT_EQ(createWith("DATA\\USERS.TMP", "DATA\\USERS.DAT", "converted"), 0);
    std::string path;
    ASSERT_EQ(disk->hostPath("DATA\\USERS.TMP", path), 0);
    EXPECT_TRUE(fs::equivalent(path, top / beside)) << path;
    EXPECT_EQ(slurp(beside), bytesOf("converted"));
    FileHandle handle = kNotOpen;
    ASSERT_EQ(disk->open("data\\users.tmp", OpenMode::Read, handle), 0) << "the name in another case";
    std::uint64_t size = 0;
    EXPECT_EQ(disk->size(handle, size), 0);
    EXPECT_EQ(size, 9u);
    EXPECT_EQ(disk->close(handle), 0);
    EXPECT_EQ(disk->checkErasable("DATA\\USERS.TMP"), 0);

    ASSERT_EQ(disk->rename("DATA\\USERS.TMP", "DATA\\USERS.DAT", true), 0);
    EXPECT_TRUE(fs::is_symlink(root / "DATA" / "USERS.DAT"));
    EXPECT_EQ(fs::read_symlink(root / "DATA" / "USERS.DAT"), link);
    EXPECT_EQ(slurp(shape.final), bytesOf("converted"));
    EXPECT_EQ(lstatOf(shape.final).st_mode & 07777, 0640u);
    EXPECT_FALSE(fs::exists(top / beside));
    EXPECT_FALSE(fs::exists(root / "DATA" / "USERS.TMP"));

    // A temporary file that is given up is erased where it was made.
    ASSERT_EQ(createWith("DATA\\USERS.TMP", "DATA\\USERS.DAT", "again"), 0);
    EXPECT_TRUE(fs::exists(top / beside));
    EXPECT_EQ(disk->erase("DATA\\USERS.TMP"), 0);
    EXPECT_FALSE(fs::exists(top / beside));
    EXPECT_EQ(slurp(shape.final), bytesOf("converted"));

    fs::remove(root / "DATA" / "USERS.DAT");
    fs::remove(root / "LINK.DAT");
    fs::remove(top / shape.final);
  }
}

// A link into a directory that is read-only for the program: the temporary file cannot be made
// there, and the file it leads to stays as it was.
TEST_F(RealDiskReplacementTest, ALinkIntoAReadOnlyDirectoryReplacesNothing) {
  put("elsewhere/users.dat", "players", 0640);
  fs::create_symlink(top / "elsewhere" / "users.dat", root / "DATA" / "USERS.DAT");
  ASSERT_EQ(::chmod((top / "elsewhere").c_str(), 0555), 0);
  FileHandle handle = kNotOpen;
  EXPECT_EQ(disk->create("DATA\\USERS.TMP", "DATA\\USERS.DAT", handle), kAccessDenied);
  EXPECT_EQ(handle, kNotOpen);
  EXPECT_EQ(disk->rename("DATA\\USERS.TMP", "DATA\\USERS.DAT", true), kFileNotFound);
  ASSERT_EQ(::chmod((top / "elsewhere").c_str(), 0755), 0);
  EXPECT_EQ(slurp("elsewhere/users.dat"), bytesOf("players"));
  EXPECT_THAT(entries("elsewhere"), ElementsAre("users.dat"));
}

}  // namespace
}  // namespace quorvex
