/*
 * Builds real trees of files, directories and symbolic links in a scratch directory, asks
 * judgeLinkChain about one name in them and compares the look it fills in. The helpers take paths
 * below root and give each new entry its owner. The runner is only an argument, so the process
 * need not run as the user being judged. Tests that need several owners skip without root; the
 * others use the current user's own entries.
 */
#include "toolkit/link_chain.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "testsupport/scratch_directory.h"

#include <gtest/gtest.h>

namespace quorvex {
namespace {

namespace fs = std::filesystem;

// Two users besides root, for the owners of links and files; only root can give a link away.
constexpr uid_t kGameUser = 64001;
constexpr uid_t kOtherUser = 64002;

class LinkChainTest : public ::testing::Test {
 public:
  void SetUp() override { root = testsupport::makeScratchDirectory("link_chain_test"); }
  // remove_all deletes a link itself and not what it leads to, so loops and dangling links go like
  // plain files.
  void TearDown() override { fs::remove_all(root); }

  fs::path file(const std::string& relative, uid_t owner) {
    const fs::path path = root / relative;
    // Parents made on the way keep the current user as owner; only the last entry is given to
    // `owner`.
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "records";
    own(path, owner);
    return path;
  }
  fs::path directory(const std::string& relative, uid_t owner) {
    const fs::path path = root / relative;
    fs::create_directories(path);
    own(path, owner);
    return path;
  }
  // A link at `relative` to `target` (as written into it), owned by `owner`.
  fs::path link(const std::string& relative, const std::string& target, uid_t owner) {
    const fs::path path = root / relative;
    fs::create_directories(path.parent_path());
    fs::create_symlink(target, path);
    own(path, owner);
    return path;
  }
  // Returns void because ASSERT_EQ needs that. A failure ends this call alone: the helper that
  // called it still returns its path.
  void own(const fs::path& path, uid_t owner) {
    // Nothing is changed for the current user's own entries, so tests without root never have to
    // give anything away.
    if (owner != ::geteuid()) {
      // lchown changes the link itself, where chown would change the file it leads to and fail on
      // a dangling link. The group -1 leaves the group as it is.
      ASSERT_EQ(::lchown(path.c_str(), owner, static_cast<gid_t>(-1)), 0) << path;
    }
  }

  fs::path root;
};

TEST_F(LinkChainTest, ANameThatIsNoLinkIsNoneOfItsConcern) {
  const fs::path data = file("game/DATA/WANTED.DAT", ::geteuid());
  LinkLook look;
  // Set wrong beforehand, to show that judgeLinkChain resets the look even when it finds no link.
  look.isLink = true;
  ASSERT_EQ(judgeLinkChain(data.string(), ::geteuid(), look), 0);
  EXPECT_FALSE(look.isLink);
  EXPECT_TRUE(look.followed);
  ASSERT_EQ(judgeLinkChain((root / "game/DATA").string(), ::geteuid(), look), 0);
  EXPECT_FALSE(look.isLink);
  EXPECT_EQ(judgeLinkChain((root / "game/DATA/MISSING.DAT").string(), ::geteuid(), look), kFileNotFound);
}

// Who may own each link of a chain, as root runs the program (or the game's user): the table says
// which chains are followed. Only root can make links of other users, so elsewhere it skips.
TEST_F(LinkChainTest, AChainIsFollowedOnlyWhenEachLinkIsTheRunnersRootsOrTheFileOwners) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to make links and files of other users";
  struct Case {
    const char* what;
    uid_t runner;
    std::function<void(LinkChainTest&)> make;  // makes game/DATA/WANTED.DAT a link
    bool followed;
    std::string linkOwner;  // the owner named for a chain not followed
    std::string leadsTo;    // below root
  };
  // These names hold only where the host has no account for either number, as userName then falls
  // back to "user 64001" and "user 64002".
  const std::string game = "user " + std::to_string(kGameUser), other = "user " + std::to_string(kOtherUser);
  const std::vector<Case> cases = {
      {"the game's user's link to root's file", 0,
       [](LinkChainTest& t) {
         // The link's owner, 64001, is neither the runner (0) nor the file's owner (0), so the
         // chain is refused.
         t.file("secret/w.dat", 0);
         t.link("game/DATA/WANTED.DAT", (t.root / "secret/w.dat").string(), kGameUser);
       },
       false, game, "secret/w.dat"},
      {"the game's user's link to the game's user's file elsewhere", 0,
       [](LinkChainTest& t) {
         // The link is 64001's again, but so is the file, and that match is enough for a run as
         // root.
         t.file("disk2/WANTED.DAT", kGameUser);
         t.link("game/DATA/WANTED.DAT", (t.root / "disk2/WANTED.DAT").string(), kGameUser);
       },
       true, "", "disk2/WANTED.DAT"},
      {"root's link to another user's file", 0,
       [](LinkChainTest& t) {
         t.file("disk2/WANTED.DAT", kOtherUser);
         t.link("game/DATA/WANTED.DAT", "../../disk2/WANTED.DAT", 0);
       },
       true, "", "disk2/WANTED.DAT"},
      {"a chain of two of the game's user's links to root's file", 0,
       [](LinkChainTest& t) {
         t.file("secret/w.dat", 0);
         t.link("tmp/hop", (t.root / "secret/w.dat").string(), kGameUser);
         t.link("game/DATA/WANTED.DAT", (t.root / "tmp/hop").string(), kGameUser);
       },
       false, game, "secret/w.dat"},
      {"root's link, then another user's link, to root's file", 0,
       [](LinkChainTest& t) {
         // The first link passes as root's, so linkOwner has to name 64002, the first owner in the
         // chain to fail, not the owner of the name asked about.
         t.file("secret/w.dat", 0);
         t.link("tmp/hop", (t.root / "secret/w.dat").string(), kOtherUser);
         t.link("game/DATA/WANTED.DAT", "../../tmp/hop", 0);
       },
       false, other, "secret/w.dat"},
      {"the game's user's link through a directory that another user made a link", 0,
       [](LinkChainTest& t) {
         // Link and file are both 64001's; tmp/dir, met as a component of the target's path, is
         // 64002's and decides the case.
         t.file("secret/w.dat", kGameUser);
         t.link("tmp/dir", (t.root / "secret").string(), kOtherUser);
         t.link("game/DATA/WANTED.DAT", (t.root / "tmp/dir/w.dat").string(), kGameUser);
       },
       false, other, "secret/w.dat"},
      {"a link the game's user owns, run by the game's user", kGameUser,
       [](LinkChainTest& t) {
         // The runner owns the link, so it passes although the file is root's.
         t.file("secret/w.dat", 0);
         t.link("game/DATA/WANTED.DAT", (t.root / "secret/w.dat").string(), kGameUser);
       },
       true, "", "secret/w.dat"},
      {"another user's link, run by the game's user", kGameUser,
       [](LinkChainTest& t) {
         t.file("disk2/w.dat", kGameUser);
         t.link("game/DATA/WANTED.DAT", (t.root / "disk2/w.dat").string(), kOtherUser);
       },
       false, other, "disk2/w.dat"},
      {"the game's user's link that leads nowhere", 0,
       [](LinkChainTest& t) { t.link("game/DATA/WANTED.DAT", (t.root / "gone/w.dat").string(), kGameUser); }, false,
       game, "gone/w.dat"},
      {"root's link that leads nowhere", 0,
       [](LinkChainTest& t) { t.link("game/DATA/WANTED.DAT", "../../gone/w.dat", 0); }, true, "", "gone/w.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // create_symlink throws when the name exists, so the links of the case before must be gone
    // first.
    fs::remove_all(root);
    fs::create_directories(root);
    directory("game/DATA", kGameUser);
    c.make(*this);
    LinkLook look;
    ASSERT_EQ(judgeLinkChain((root / "game/DATA/WANTED.DAT").string(), c.runner, look), 0);
    EXPECT_TRUE(look.isLink);
    EXPECT_EQ(look.followed, c.followed);
    EXPECT_EQ(look.linkOwner, c.linkOwner);
    // weakly_canonical accepts a path whose end is missing, as gone/w.dat is, and resolves links
    // in the scratch directory's own path, as the walk does.
    EXPECT_EQ(look.leadsTo, fs::weakly_canonical(root / c.leadsTo).string());
  }
}

// The game's DATA directory as a link: the same rule, the directory's owner in the file's place.
TEST_F(LinkChainTest, ADirectoryLinkIsJudgedAsAFileLinkIs) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to make links and directories of other users";
  // For owner 0 the link's 64001 matches nobody and is refused; for 64001 it matches the
  // directory's owner and is followed.
  for (const uid_t owner : {uid_t{0}, kGameUser}) {
    SCOPED_TRACE(owner);
    fs::remove_all(root);
    fs::create_directories(root);
    directory("game", kGameUser);
    directory("elsewhere/data", owner);
    link("game/DATA", (root / "elsewhere/data").string(), kGameUser);
    LinkLook look;
    ASSERT_EQ(judgeLinkChain((root / "game/DATA").string(), 0, look), 0);
    EXPECT_TRUE(look.isLink);
    EXPECT_EQ(look.followed, owner == kGameUser);
    EXPECT_EQ(look.fileOwner, owner == 0 ? "root" : "user " + std::to_string(kGameUser));
  }
}

// Links of this user's own, as any user can make them: followed, relative ones resolved from the
// link's directory; a loop of links is an error, as it is for the system.
TEST_F(LinkChainTest, ThisUsersOwnLinksAreFollowedAndALoopIsAnError) {
  file("disk2/WANTED.DAT", ::geteuid());
  // From game/DATA the two ".." lead up to root and the "." is dropped, which leaves
  // disk2/WANTED.DAT.
  link("game/DATA/WANTED.DAT", "../../disk2/./WANTED.DAT", ::geteuid());
  LinkLook look;
  ASSERT_EQ(judgeLinkChain((root / "game/DATA/WANTED.DAT").string(), ::geteuid(), look), 0);
  EXPECT_TRUE(look.isLink);
  EXPECT_TRUE(look.followed);
  EXPECT_EQ(look.leadsTo, fs::canonical(root / "disk2/WANTED.DAT").string());
  EXPECT_EQ(look.fileOwner, userName(::geteuid()));

  link("game/DATA/A.DAT", "B.DAT", ::geteuid());
  link("game/DATA/B.DAT", "A.DAT", ::geteuid());
  // Each hop notes one more link; once more than 40 are noted, the next one ends the walk with
  // kPathNotFound.
  EXPECT_EQ(judgeLinkChain((root / "game/DATA/A.DAT").string(), ::geteuid(), look), kPathNotFound);
}

TEST(UserNameTest, NamesRootAndNumbersAnUnknownUser) {
  EXPECT_EQ(userName(0), "root");
  EXPECT_EQ(userName(64003), "user 64003");
}

}  // namespace
}  // namespace quorvex
