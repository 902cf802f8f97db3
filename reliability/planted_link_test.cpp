// Symbolic links in a game that another user owns, for the built programs run as root: a link that
// the game's user planted to a file of root's (or a chain of two, or DATA itself as such a link) is
// not followed, and the file it leads to keeps every byte and its times, with nothing made beside
// it; a link that the game's user made to their own file elsewhere (on the same file system or
// another) is followed as the operator meant, as root and as that user.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

#include "reliability/workspace.h"
#include "toolkit/link_chain.h"

namespace quorvex::reliability {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kNothingChanged = "\nNothing was changed.\n*Press a key*\n";

struct stat lstatOf(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) throw std::runtime_error("lstat of " + path.string() + " failed");
  return info;
}

// A file as a test compares it: its bytes, owner, mode and times.
struct Stamp {
  std::string bytes;
  uid_t owner;
  mode_t mode;
  timespec modified, changed;
};

Stamp stampOf(const fs::path& path) {
  const struct stat info = lstatOf(path);
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return {bytes, info.st_uid, info.st_mode, info.st_mtim, info.st_ctim};
}

bool sameStamp(const Stamp& a, const Stamp& b) {
  return a.bytes == b.bytes && a.owner == b.owner && a.mode == b.mode && a.modified.tv_sec == b.modified.tv_sec &&
         a.modified.tv_nsec == b.modified.tv_nsec && a.changed.tv_sec == b.changed.tv_sec &&
         a.changed.tv_nsec == b.changed.tv_nsec;
}

std::set<std::string> entriesOf(const fs::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.insert(entry.path().filename().string());
  return names;
}

std::string lastLine(const std::string& screen) {
  const std::size_t cut = screen.rfind('\n', screen.size() >= 2 ? screen.size() - 2 : 0);
  return cut == std::string::npos ? screen : screen.substr(cut + 1);
}

// What a planted link leads to: root's own file, in a directory of root's, beside the game.
struct Planted {
  const char* what;
  // Plants the links in `workspace`, whose game belongs to `owner`, leading to root's `target`.
  std::function<void(const Workspace&, const Account&, const fs::path& target)> plant;
  std::string refusedName;  // the name the refusal line begins with
};

TEST(PlantedLinkTest, AsRootALinkTheGamesUserPlantedIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: the runs are root's over another user's game";
  const ProgramUnderTest& program = theConverter();
  const Account owner = unprivilegedAccount();
  const GameFiles game = sampleGame(sampleOf(program, 3, 2));
  const Planted cases[] = {
      {"a link to root's file",
       [](const Workspace& w, const Account& o, const fs::path& target) {
         const fs::path name = w.path("DATA\\WANTED.DAT");
         fs::remove(name);
         fs::create_symlink(target, name);
         giveTo(name, o);
       },
       "DATA\\WANTED.DAT"},
      {"a chain of two links to root's file",
       [](const Workspace& w, const Account& o, const fs::path& target) {
         const fs::path hops = w.outside("hops");
         fs::create_directories(hops);
         giveTo(hops, o);
         fs::create_symlink(target, hops / "hop");
         giveTo(hops / "hop", o);
         const fs::path name = w.path("DATA\\WANTED.DAT");
         fs::remove(name);
         fs::create_symlink(hops / "hop", name);
         giveTo(name, o);
       },
       "DATA\\WANTED.DAT"},
      {"DATA a link to a directory of root's",
       [](const Workspace& w, const Account& o, const fs::path& target) {
         // Root's directory holds the game's data files, root's; the game's DATA leads there.
         const fs::path data = w.path("DATA");
         for (const auto& entry : fs::directory_iterator(data)) {
           fs::copy_file(entry.path(), target.parent_path() / entry.path().filename(),
                         fs::copy_options::overwrite_existing);
         }
         fs::remove_all(data);
         fs::create_symlink(target.parent_path(), data);
         giveTo(data, o);
       },
       "DATA"},
  };
  for (const Planted& c : cases) {
    SCOPED_TRACE(c.what);
    Workspace workspace(game, owner);
    const fs::path roots = workspace.outside("roots");
    fs::create_directories(roots);
    ASSERT_EQ(::chmod(roots.c_str(), 0700), 0);
    const fs::path target = roots / "WANTED.DAT";
    writeGameDirectory(roots, {{"WANTED.DAT", game.at("DATA\\WANTED.DAT")}});
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    c.plant(workspace, owner, target);
    const GameFiles before = workspace.files();
    const std::set<std::string> rootsBefore = entriesOf(roots);
    const Stamp targetBefore = stampOf(target);

    const ProgramRun check = runAsRoot(program, workspace, {"--check"});
    EXPECT_EQ(check.exit, ChildExit::exited(1)) << check.screen << check.errors;
    const std::string refusal = c.refusedName + " leads through a link of " + userName(owner.user) + "'s to ";
    EXPECT_NE(check.screen.find(refusal), std::string::npos) << check.screen;
    EXPECT_EQ(lastLine(check.screen),
              "The run cannot go ahead: " + c.refusedName + " is a link that the run does not follow.\n")
        << check.screen;

    const ProgramRun run = runAsRoot(program, workspace);
    EXPECT_EQ(run.exit, ChildExit::exited(1)) << run.screen << run.errors;
    EXPECT_NE(run.screen.find(refusal), std::string::npos) << run.screen;
    EXPECT_TRUE(run.screen.ends_with(kNothingChanged)) << run.screen;
    EXPECT_EQ(differences(before, workspace.files()), "");
    EXPECT_TRUE(sameStamp(stampOf(target), targetBefore)) << "root's file was touched";
    EXPECT_EQ(entriesOf(roots), rootsBefore) << "a file was made beside root's file";
    EXPECT_TRUE(fs::is_symlink(workspace.path(c.refusedName)));
  }
}

// The game's user keeps WANTED.DAT elsewhere (a directory of theirs, on this file system or on one
// of its own) and links it into the game: root's run and that user's run both follow the link,
// convert the file where it lies and keep the link.
TEST(PlantedLinkTest, ALinkTheGamesUserMadeToTheirOwnFileIsFollowed) {
  const ProgramUnderTest& program = theConverter();
  const bool root = ::geteuid() == 0;
  const std::optional<Account> owner = root ? std::optional<Account>(unprivilegedAccount()) : std::nullopt;
  const CalendarDate date = SystemClock().today();
  const CleanRun clean = cleanRunOf(program);
  ASSERT_EQ(clean.run.exit, ChildExit::exited(0)) << clean.run.errors;
  for (const bool otherFileSystem : {false, true}) {
    for (const bool asRoot : {true, false}) {
      if (asRoot && !root) continue;  // the case below runs as this user
      SCOPED_TRACE(std::string(otherFileSystem ? "on another file system" : "on the same file system") +
                   (asRoot ? ", as root" : ", as the game's user"));
      Workspace workspace(clean.before, owner);
      const fs::path disk2 = workspace.outside("disk2");
      fs::create_directories(disk2);
      struct Unmount {
        fs::path at;
        bool mounted = false;
        ~Unmount() {
          if (mounted) ::umount2(at.c_str(), MNT_DETACH);
        }
      } unmount{disk2};
      if (otherFileSystem) {
        if (!root) {
          std::cout << "skipped on another file system: needs root, to mount one\n";
          continue;
        }
        if (::mount("tmpfs", disk2.c_str(), "tmpfs", 0, "size=4m") != 0) {
          std::cout << "skipped on another file system: the mount failed: " << std::strerror(errno) << "\n";
          continue;
        }
        unmount.mounted = true;
      }
      writeGameDirectory(disk2, {{"WANTED.DAT", clean.before.at("DATA\\WANTED.DAT")}});
      const fs::path name = workspace.path("DATA\\WANTED.DAT");
      fs::remove(name);
      fs::create_symlink(disk2 / "WANTED.DAT", name);
      if (owner) {
        for (const fs::path& path : {disk2, disk2 / "WANTED.DAT", name}) giveTo(path, *owner);
      }

      const ProgramRun run = asRoot ? runAsRoot(program, workspace) : runProgram(program, workspace);
      EXPECT_EQ(run.exit, ChildExit::exited(0)) << run.screen << run.errors;
      EXPECT_TRUE(fs::is_symlink(name));
      EXPECT_EQ(fs::read_symlink(name), disk2 / "WANTED.DAT");
      EXPECT_EQ(differences(clean.after, workspace.files()), "") << "read through the link";
      EXPECT_EQ(entriesOf(disk2), (std::set<std::string>{"WANTED.DAT"})) << "a temporary file is left beside it";
      if (owner) {
        EXPECT_EQ(lstatOf(disk2 / "WANTED.DAT").st_uid, owner->user);
      }
    }
  }
  if (!(SystemClock().today() == date)) GTEST_SKIP() << "the date changed during the test";
}

}  // namespace
}  // namespace quorvex::reliability
