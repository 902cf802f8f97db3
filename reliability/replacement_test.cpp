// What a replacement keeps on the host's disk, for the built programs: every replaced file's owner,
// group and mode (as root, over another user's files, under any umask); a file outside the game
// that a leftover temporary name links to, unchanged; and a data file or QUORVEX.CFG that is a
// symbolic link, still a link to the converted file.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "reliability/child_process.h"
#include "reliability/workspace.h"

namespace quorvex::reliability {
namespace {

namespace fs = std::filesystem;

struct stat lstatOf(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) throw std::runtime_error("lstat of " + path.string() + " failed");
  return info;
}

// Starts a run with the process's umask set to `mask`; the run inherits it.
ProgramRun runUnderUmask(const ProgramUnderTest& program, const ChildOptions& options, mode_t mask) {
  const mode_t saved = ::umask(mask);
  std::optional<ChildProcess> child;
  try {
    child.emplace(programPath(program), options);
  } catch (...) {
    ::umask(saved);
    throw;
  }
  ::umask(saved);
  const ChildExit exit = child->wait(120s);
  return ProgramRun{exit, child->output(), child->errors()};
}

class OwnerTest : public testing::TestWithParam<std::tuple<const ProgramUnderTest*, mode_t>> {};

// Root runs over a game whose files belong to another user, some private to that user (600) and some
// readable by its group (640): every file the run replaces keeps them, whatever the umask. The stamp,
// the one file the run makes anew, is the game's user's too, with the mode of a file made now.
TEST_P(OwnerTest, AsRootEveryReplacedFileKeepsItsOwnerGroupAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "not running as root: only root may keep another user's files theirs";
  const ProgramUnderTest& program = *std::get<0>(GetParam());
  const mode_t mask = std::get<1>(GetParam());
  const passwd* nobody = ::getpwnam("nobody");
  // Root may give a file to any id; a machine without the user nobody takes its usual ids.
  const uid_t user = nobody != nullptr ? nobody->pw_uid : 65534;
  const gid_t group = nobody != nullptr ? nobody->pw_gid : 65534;
  const CalendarDate date = SystemClock().today();
  const CleanRun clean = cleanRunOf(program);
  ASSERT_EQ(clean.run.exit, ChildExit::exited(0)) << clean.run.errors;

  Workspace workspace(clean.before);
  std::map<std::string, mode_t> modes;
  for (const auto& [name, bytes] : clean.before) {
    const mode_t mode = modes.size() % 2 == 0 ? 0600 : 0640;
    ASSERT_EQ(::chown(workspace.path(name).c_str(), user, group), 0) << name;
    ASSERT_EQ(::chmod(workspace.path(name).c_str(), mode), 0) << name;
    modes[name] = mode;
  }
  ASSERT_EQ(::chown(workspace.gameDirectory().c_str(), user, group), 0);
  const ProgramRun run = runUnderUmask(program, workspace.options(program.answers), mask);
  ASSERT_EQ(run.exit, ChildExit::exited(0)) << run.errors;
  EXPECT_EQ(differences(clean.after, workspace.files()), "");
  for (const auto& [name, bytes] : workspace.files()) {
    SCOPED_TRACE(name);
    if (name == "QUORVEX.VER") modes[name] = 0666 & ~mask;
    ASSERT_EQ(modes.count(name), 1u) << "a file that was not there before";
    const struct stat after = lstatOf(workspace.path(name));
    EXPECT_EQ(after.st_uid, user);
    EXPECT_EQ(after.st_gid, group);
    EXPECT_EQ(after.st_mode & 07777, modes[name]) << std::oct << (after.st_mode & 07777);
  }
  if (!(SystemClock().today() == date)) GTEST_SKIP() << "the date changed during the test";
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, OwnerTest,
                         testing::Combine(testing::Values(&theConverter(), &theUpgrader()),
                                          testing::Values(mode_t{0}, mode_t{077})),
                         [](const auto& info) {
                           return std::get<0>(info.param)->name + (std::get<1>(info.param) == 0 ? "_umask000" : "_umask077");
                         });

struct LeftoverCase {
  const ProgramUnderTest* program;
  std::string temporary;  // the temporary file's DOS name
  bool hardLink;          // a hard link, else a symbolic link
};

void PrintTo(const LeftoverCase& c, std::ostream* out) {
  *out << c.program->name << " with " << c.temporary << " a " << (c.hardLink ? "hard" : "symbolic") << " link";
}

class LeftoverLinkTest : public testing::TestWithParam<LeftoverCase> {};

// A temporary file's name left as a link to a file outside the game, by an earlier run or by someone
// else: the run makes its temporary file anew, and the file outside stays exactly as it was.
TEST_P(LeftoverLinkTest, TheFileItLinksToStaysUnchanged) {
  const LeftoverCase& c = GetParam();
  const CalendarDate date = SystemClock().today();
  const CleanRun clean = cleanRunOf(*c.program);
  ASSERT_EQ(clean.run.exit, ChildExit::exited(0)) << clean.run.errors;
  Workspace workspace(clean.before);
  const std::string precious = "a file of someone else's\n";
  const Bytes preciousBytes(precious.begin(), precious.end());
  writeGameDirectory(workspace.outside("elsewhere"), {{"PRECIOUS.TXT", preciousBytes}});
  const fs::path outside = workspace.outside("elsewhere") / "PRECIOUS.TXT";
  ASSERT_EQ(::chmod(outside.c_str(), 0644), 0);
  if (c.hardLink) {
    fs::create_hard_link(outside, workspace.path(c.temporary));
  } else {
    fs::create_symlink(outside, workspace.path(c.temporary));
  }

  const ProgramRun run = runProgram(*c.program, workspace);
  EXPECT_EQ(run.exit, ChildExit::exited(0)) << run.errors;
  EXPECT_TRUE(readGameDirectory(workspace.outside("elsewhere")).at("PRECIOUS.TXT") == preciousBytes)
      << "the file outside the game was written through the link";
  const struct stat after = lstatOf(outside);
  EXPECT_EQ(after.st_nlink, 1u) << "the leftover link still stands";
  EXPECT_EQ(after.st_mode & 07777, 0644u);
  EXPECT_EQ(differences(clean.after, workspace.files()), "");
  if (!(SystemClock().today() == date)) GTEST_SKIP() << "the date changed during the test";
}

std::vector<LeftoverCase> leftoverCases() {
  std::vector<LeftoverCase> cases;
  for (bool hardLink : {true, false}) {
    for (const char* temporary : {"DATA\\USERS.TMP", "DATA\\KING.TMP", "TEMP.CFG"}) {
      cases.push_back({&theConverter(), temporary, hardLink});
    }
    for (const char* temporary : {"DATA\\NPCS.TMP", "TEMP.CFG"}) cases.push_back({&theUpgrader(), temporary, hardLink});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, LeftoverLinkTest, testing::ValuesIn(leftoverCases()),
                         [](const testing::TestParamInfo<LeftoverCase>& info) {
                           std::string name = info.param.program->name + "_";
                           for (char ch : info.param.temporary) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name + (info.param.hardLink ? "_hard" : "_symbolic");
                         });

class LinkedFileTest : public testing::TestWithParam<const ProgramUnderTest*> {};

// The players' file and QUORVEX.CFG kept elsewhere and linked into the game, by a relative and by an
// absolute link: the run shows what a plain run shows, the links stay links, and the files they lead
// to are converted in their own directory, keeping their mode, with no temporary file left anywhere.
TEST_P(LinkedFileTest, ALinkedDataFileAndConfigurationKeepTheirLinks) {
  const ProgramUnderTest& program = *GetParam();
  const CalendarDate date = SystemClock().today();
  const CleanRun clean = cleanRunOf(program);
  ASSERT_EQ(clean.run.exit, ChildExit::exited(0)) << clean.run.errors;
  Workspace workspace(clean.before);
  const fs::path elsewhere = workspace.outside("elsewhere");
  writeGameDirectory(elsewhere, {{"users.dat", clean.before.at("DATA\\USERS.DAT")},
                                 {"quorvex.cfg", clean.before.at("QUORVEX.CFG")}});
  for (const char* name : {"users.dat", "quorvex.cfg"}) ASSERT_EQ(::chmod((elsewhere / name).c_str(), 0640), 0);
  const fs::path players = workspace.path("DATA\\USERS.DAT");
  const fs::path config = workspace.path("QUORVEX.CFG");
  fs::remove(players);
  fs::remove(config);
  fs::create_symlink("../../elsewhere/users.dat", players);
  fs::create_symlink(elsewhere / "quorvex.cfg", config);

  const ProgramRun run = runProgram(program, workspace);
  EXPECT_EQ(run.exit, ChildExit::exited(0)) << run.errors;
  EXPECT_EQ(textDifference(clean.run.screen, run.screen), "");
  ASSERT_TRUE(fs::is_symlink(players));
  ASSERT_TRUE(fs::is_symlink(config));
  EXPECT_EQ(fs::read_symlink(players), "../../elsewhere/users.dat");
  EXPECT_EQ(fs::read_symlink(config), elsewhere / "quorvex.cfg");
  EXPECT_EQ(differences(clean.after, workspace.files()), "") << "read through the links";
  EXPECT_EQ(differences({{"quorvex.cfg", clean.after.at("QUORVEX.CFG")}, {"users.dat", clean.after.at("DATA\\USERS.DAT")}},
                        readGameDirectory(elsewhere)),
            "")
      << "a temporary file is left beside the linked files";
  for (const char* name : {"users.dat", "quorvex.cfg"}) EXPECT_EQ(lstatOf(elsewhere / name).st_mode & 07777, 0640u) << name;
  if (!(SystemClock().today() == date)) GTEST_SKIP() << "the date changed during the test";
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, LinkedFileTest, testing::Values(&theConverter(), &theUpgrader()),
                         [](const testing::TestParamInfo<const ProgramUnderTest*>& info) { return info.param->name; });

}  // namespace
}  // namespace quorvex::reliability
