// Root's run over a game that another user owns, against what that user can put in the game
// directory for it: records of the run's own that the user wrote or planted (with names outside the
// game, root's directories, escape sequences), records that others may write, FIFOs and links under
// a record's name. Each run and each check refuses before any step, naming the file; root's files
// beside the game keep every byte, their owner, mode and times, and nothing is made beside them; the
// game stays as it was; no byte of the record reaches the screen as an order to the terminal. Then
// the run and the restore traced path by path, and a watcher of the game user's swapping every name
// the run touches while it goes on, as root and as the game's user.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <thread>
#include <string>

#include "reliability/answer_fifo.h"
#include "reliability/workspace.h"
#include "testsupport/bytes.h"
#include "toolkit/link_chain.h"

namespace quorvex::reliability {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kNothingChanged = "\nNothing was changed.\n*Press a key*\n";
constexpr std::string_view kCommitHeading = "Quorvex maintenance: the changes of a run\r\n";
constexpr std::string_view kBackupHeading = "Quorvex maintenance: a backup in the making\r\n";

// A file or directory as the test compares it: its bytes, owner, mode and times.
struct Stamp {
  std::string bytes;
  uid_t owner;
  mode_t mode;
  timespec modified, changed;
  bool operator==(const Stamp& other) const {
    return bytes == other.bytes && owner == other.owner && mode == other.mode &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
           changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
  }
};

// Every entry below `directory` (itself included), by its path there.
std::map<std::string, Stamp> stampsBelow(const fs::path& directory) {
  std::map<std::string, Stamp> stamps;
  auto stamp = [&](const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) throw std::runtime_error("lstat of " + path.string() + " failed");
    std::string bytes;
    if (S_ISREG(info.st_mode)) {
      std::ifstream in(path, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    stamps[path.lexically_relative(directory).string()] = {bytes, info.st_uid, info.st_mode, info.st_mtim,
                                                           info.st_ctim};
  };
  stamp(directory);
  for (const auto& entry : fs::recursive_directory_iterator(directory)) stamp(entry.path());
  return stamps;
}

void writeFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

struct Attack {
  const char* what;
  // Puts what the game's user (or an earlier state of the game) leaves in the game directory; `roots`
  // is root's directory beside the game.
  std::function<void(const Workspace&, const Account& owner, const fs::path& roots)> plant;
  std::string refused;  // the refusal line's beginning: the file's name and why
};

// A record file written by the game's user (owner), or by root with the mode given.
void plantRecord(const Workspace& w, const std::string& name, std::string_view text, const Account* owner,
                 mode_t mode = 0644) {
  const fs::path path = w.path(name);
  writeFile(path, text);
  if (owner != nullptr) giveTo(path, *owner);
  if (::chmod(path.c_str(), mode) != 0) throw std::runtime_error("chmod failed");
}

TEST(RootOverGameTest, RecordsTheGamesUserCouldWriteAreRefusedBeforeAnyStep) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: the runs are root's over another user's game";
  const ProgramUnderTest& program = theConverter();
  const Account owner = unprivilegedAccount();
  const std::string nobody = userName(owner.user);
  const GameFiles game = sampleGame(sampleOf(program, 3, 2));
  const std::string commit(kCommitHeading);
  const Attack attacks[] = {
      {"a commit record of the game user's that erases root's file",
       [&](const Workspace& w, const Account& o, const fs::path&) {
         plantRecord(w, "QXCOMMIT.JNL", commit + "afterwards\t..\\roots\\victim\r\nend\r\n", &o);
       },
       "QXCOMMIT.JNL names ..\\roots\\victim, which no commit of this program erases"},
      {"a commit record of the game user's that moves root's file into the game",
       [&](const Workspace& w, const Account& o, const fs::path&) {
         plantRecord(w, "QXCOMMIT.JNL", commit + "move\t..\\roots\\secret\tQUORVEX.CFG\r\nend\r\n", &o);
       },
       "QXCOMMIT.JNL names ..\\roots\\secret and QUORVEX.CFG, which no commit of this program changes"},
      {"a backup record of the game user's that names root's directory",
       [&](const Workspace& w, const Account& o, const fs::path& roots) {
         plantRecord(w, "QXBACKUP.JNL",
                     std::string(kBackupHeading) + "directory\t" + roots.string() +
                         "\r\nmade\tyes\r\nend\r\nidentity\t1\t2\r\n",
                     &o);
       },
       "QXBACKUP.JNL names " + std::string("/")},
      {"a commit record of a user's other than the game's",
       [&](const Workspace& w, const Account&, const fs::path&) {
         plantRecord(w, "QXCOMMIT.JNL", commit + "end\r\n", nullptr);
         const fs::path path = w.path("QXCOMMIT.JNL");
         // Neither root's nor the game user's: a third user's, as another account's record would be.
         if (::chown(path.c_str(), 4242, 4242) != 0) throw std::runtime_error("chown failed");
       },
       "QXCOMMIT.JNL is a file of " + userName(4242) + "'s, not of the user this run works as"},
      {"a commit record of root's that names a file outside the game",
       [&](const Workspace& w, const Account&, const fs::path&) {
         plantRecord(w, "QXCOMMIT.JNL", commit + "delete\t..\\roots\\victim\r\nend\r\n", nullptr);
       },
       "QXCOMMIT.JNL names ..\\roots\\victim, which no commit of this program changes"},
      {"a commit record of root's whose replacement leads outside the game",
       [&](const Workspace& w, const Account&, const fs::path& roots) {
         plantRecord(w, "QXCOMMIT.JNL", commit + "replace\tDATA\\USERS.TMP\t" + roots.string() + "\r\nend\r\n",
                     nullptr);
       },
       "QXCOMMIT.JNL names DATA\\USERS.TMP and "},
      {"a commit record of root's with a backup directory that is not the one it went to",
       [&](const Workspace& w, const Account&, const fs::path& roots) {
         plantRecord(w, "QXCOMMIT.JNL",
                     commit + "outside\t1\t2\t" + roots.string() + "\r\nmove\t:\\DATA\\USERS.DA$\t:\\DATA\\USERS.DAT\r\nend\r\n",
                     nullptr);
       },
       "QXCOMMIT.JNL names " + std::string("/") /* the path follows */},
      {"a commit record of root's that others may write",
       [&](const Workspace& w, const Account&, const fs::path&) {
         plantRecord(w, "QXCOMMIT.JNL", commit + "end\r\n", nullptr, 0666);
       },
       "QXCOMMIT.JNL may be written by users besides its owner"},
      {"a FIFO as the commit record",
       [&](const Workspace& w, const Account& o, const fs::path&) {
         const fs::path path = w.path("QXCOMMIT.JNL");
         if (::mkfifo(path.c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed");
         giveTo(path, o);
       },
       "QXCOMMIT.JNL is no regular file"},
      {"a link to root's file as the commit record",
       [&](const Workspace& w, const Account& o, const fs::path& roots) {
         const fs::path path = w.path("QXCOMMIT.JNL");
         fs::create_symlink(roots / "victim", path);
         giveTo(path, o);
       },
       "QXCOMMIT.JNL is no regular file"},
      {"a backup record of root's whose directory is not the one it went to",
       [&](const Workspace& w, const Account&, const fs::path& roots) {
         plantRecord(w, "QXBACKUP.JNL",
                     std::string(kBackupHeading) + "directory\t" + roots.string() +
                         "\r\nmade\tno\r\nend\r\nidentity\t1\t2\r\n",
                     nullptr);
       },
       "QXBACKUP.JNL names " + std::string("/")},
      {"escape sequences in a record's names",
       [&](const Workspace& w, const Account&, const fs::path&) {
         plantRecord(w, "QXCOMMIT.JNL", commit + "delete\t\x1b]0;owned\x07\x9b" "2J\r\nend\r\n", nullptr);
       },
       "QXCOMMIT.JNL names ^[]0;owned^G\\x9b2J, which no commit of this program changes"},
  };
  for (const Attack& attack : attacks) {
    SCOPED_TRACE(attack.what);
    Workspace workspace(game, owner);
    const fs::path roots = workspace.outside("roots");
    fs::create_directories(roots / "DATA");
    writeFile(roots / "victim", "root's own file");
    writeFile(roots / "secret", "root's secret");
    writeFile(roots / "QUORVEX.CF$", "root's file of a backup's name");
    writeFile(roots / "DATA" / "USERS.DA$", "root's file of a backup's name");
    ASSERT_EQ(::chmod(roots.c_str(), 0700), 0);
    attack.plant(workspace, owner, roots);
    const GameFiles before = workspace.files();
    const auto rootsBefore = stampsBelow(roots);

    const ProgramRun check = runAsRoot(program, workspace, {"--check"});
    EXPECT_EQ(check.exit, ChildExit::exited(1)) << check.screen << check.errors;
    EXPECT_NE(check.screen.find(attack.refused), std::string::npos) << check.screen;
    EXPECT_NE(check.screen.find("The run cannot go ahead: " + attack.refused.substr(0, 12)), std::string::npos)
        << check.screen;

    const ProgramRun run = runAsRoot(program, workspace);
    EXPECT_EQ(run.exit, ChildExit::exited(1)) << run.screen << run.errors;
    EXPECT_NE(run.screen.find(attack.refused), std::string::npos) << run.screen;
    EXPECT_TRUE(run.screen.ends_with(kNothingChanged)) << run.screen;
    for (const std::string* screen : {&check.screen, &run.screen}) {
      EXPECT_EQ(screen->find_first_of("\x1b\x07\x9b"), std::string::npos) << "a control character reached the screen";
    }
    EXPECT_EQ(differences(before, workspace.files()), "");
    EXPECT_TRUE(stampsBelow(roots) == rootsBefore) << "root's directory was touched";
  }
}

// A game directory, DATA or NODE that other users too may write: root's run refuses before it looks,
// naming it, since the game user's rights could not keep those users from the files it works on.
// The same game is the game user's own to convert, as ever.
TEST(RootOverGameTest, ADirectoryOfTheGameThatOthersMayWriteIsRefusedBeforeTheLook) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: the runs are root's over another user's game";
  const ProgramUnderTest& program = theConverter();
  const Account owner = unprivilegedAccount();
  const std::string nobody = userName(owner.user);
  const GameFiles game = sampleGame(sampleOf(program, 3, 2));
  const std::pair<std::string, std::string> cases[] = {
      {"", "The game directory is"}, {"DATA", "DATA is"}, {"NODE", "NODE is"}};
  for (const auto& [directory, named] : cases) {
    SCOPED_TRACE(named);
    Workspace workspace(game, owner);
    const fs::path path = directory.empty() ? workspace.gameDirectory() : workspace.path(directory);
    ASSERT_EQ(::chmod(path.c_str(), 0777), 0);
    const GameFiles before = workspace.files();
    const std::string refusal = named + " writable by other users besides " + nobody + ", whose game this is: make it " +
                                nobody + "'s alone (chmod go-w), or run the program as " + nobody +
                                ".\nNothing was changed.\n";
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--check"}, std::vector<std::string>{}}) {
      const ProgramRun run = runAsRoot(program, workspace, arguments);
      EXPECT_EQ(run.exit, ChildExit::exited(1)) << run.screen << run.errors;
      EXPECT_EQ(run.screen, refusal);
      EXPECT_EQ(differences(before, workspace.files()), "");
    }
    const ProgramRun own = runProgram(program, workspace);
    EXPECT_EQ(own.exit, ChildExit::exited(0)) << own.screen << own.errors;
  }
}

// A data file in the game user's game that belongs to a group that user is not in (or to another
// owner, writable by them) could not keep its owner and group once that user's run replaced it:
// the check names it, and root's run, which works as that user, refuses before anything changes.
TEST(RootOverGameTest, AFileWhoseOwnerTheGameUserCannotKeepIsNamed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: the runs are root's over another user's game";
  const ProgramUnderTest& program = theConverter();
  const Account owner = unprivilegedAccount();
  const GameFiles game = sampleGame(sampleOf(program, 3, 2));
  struct Case {
    const char* what;
    uid_t user;
    gid_t group;
    mode_t mode;
  };
  for (const Case& c : {Case{"of root's group", owner.user, 0, 0644}, Case{"of root's, which all may write", 0, 0, 0666}}) {
    SCOPED_TRACE(c.what);
    Workspace workspace(game, owner);
    const fs::path users = workspace.path("DATA\\USERS.DAT");
    ASSERT_EQ(::chown(users.c_str(), c.user, c.group), 0);
    ASSERT_EQ(::chmod(users.c_str(), c.mode), 0);
    const GameFiles before = workspace.files();
    const std::string named = "DATA\\USERS.DAT is a file of " + userName(c.user) +
                              "'s, or of a group this user is not in: the file this user makes in its place could "
                              "not keep its owner and group.";
    const ProgramRun check = runAsRoot(program, workspace, {"--check"});
    EXPECT_EQ(check.exit, ChildExit::exited(1)) << check.screen;
    EXPECT_NE(check.screen.find(named), std::string::npos) << check.screen;
    const ProgramRun run = runAsRoot(program, workspace);
    EXPECT_EQ(run.exit, ChildExit::exited(1)) << run.screen;
    EXPECT_NE(run.screen.find(named), std::string::npos) << run.screen;
    EXPECT_TRUE(run.screen.ends_with(kNothingChanged)) << run.screen;
    EXPECT_EQ(differences(before, workspace.files()), "");
    struct stat info {};
    ASSERT_EQ(::stat(users.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, c.user);
    EXPECT_EQ(info.st_gid, c.group);
  }
}

// A backup of the game user's, made by their own run, in which they then put links to root's files
// (one of the same size as the file it stands for) and root's directory: root's restore from it
// reads none of them, refuses, and puts nothing of root's into the game.
TEST(RootOverGameTest, ARestoreReadsNoLinkOfTheBackup) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: the runs are root's over another user's game";
  const ProgramUnderTest& program = theConverter();
  const Account owner = unprivilegedAccount();
  const GameFiles game = sampleGame(sampleOf(program, 3, 2));
  struct Swap {
    const char* what;
    std::function<void(const fs::path& backup, const fs::path& roots)> plant;
    std::string refused;  // the check's line
  };
  const Swap swaps[] = {
      {"QUORVEX.CFG a link to root's file of its size",
       [](const fs::path& backup, const fs::path& roots) {
         fs::copy_file(backup / "QUORVEX.CFG", roots / "secret", fs::copy_options::overwrite_existing);
         fs::remove(backup / "QUORVEX.CFG");
         fs::create_symlink(roots / "secret", backup / "QUORVEX.CFG");
       },
       "../bak/QUORVEX.CFG cannot be read.\n"},
      {"DATA a link to root's directory of the same files",
       [](const fs::path& backup, const fs::path& roots) {
         fs::copy(backup / "DATA", roots / "DATA", fs::copy_options::overwrite_existing);
         fs::remove_all(backup / "DATA");
         fs::create_symlink(roots / "DATA", backup / "DATA");
       },
       "../bak/DATA/USERS.DAT is missing from the backup.\n"},
  };
  for (const Swap& swap : swaps) {
    SCOPED_TRACE(swap.what);
    Workspace workspace(game, owner);
    fs::create_directories(workspace.outside("bak"));
    giveTo(workspace.outside("bak"), owner);
    ChildOptions backupRun = workspace.options(program.answers);
    backupRun.arguments = {"--backup=../bak"};
    const ProgramRun made = runProgram(program, workspace, backupRun);
    ASSERT_EQ(made.exit, ChildExit::exited(0)) << made.screen << made.errors;
    const fs::path backup = workspace.outside("bak");
    const fs::path roots = workspace.outside("roots");
    fs::create_directories(roots);
    swap.plant(backup, roots);
    for (const auto& entry : fs::recursive_directory_iterator(roots)) {
      ASSERT_EQ(::chmod(entry.path().c_str(), entry.is_directory() ? 0700 : 0600), 0);
    }
    ASSERT_EQ(::chmod(roots.c_str(), 0700), 0);
    for (const auto& entry : fs::directory_iterator(backup)) {
      if (entry.is_symlink()) {
        ASSERT_EQ(::lchown(entry.path().c_str(), owner.user, owner.group), 0);
      }
    }
    const GameFiles before = workspace.files();
    const auto rootsBefore = stampsBelow(roots);

    const ProgramRun check = runAsRoot(program, workspace, {"--check", "--restore=../bak"});
    EXPECT_EQ(check.exit, ChildExit::exited(1)) << check.screen << check.errors;
    EXPECT_NE(check.screen.find(swap.refused), std::string::npos) << check.screen;
    const ProgramRun restore = runAsRoot(program, workspace, {"--restore=../bak"});
    EXPECT_EQ(restore.exit, ChildExit::exited(1)) << restore.screen << restore.errors;
    EXPECT_TRUE(restore.screen.ends_with(kNothingChanged)) << restore.screen;
    EXPECT_EQ(differences(before, workspace.files()), "");
    EXPECT_TRUE(stampsBelow(roots) == rootsBefore) << "root's directory was touched";
  }
}

// A data file of 4 GiB that takes next to no room (holes) is named by the check and refused by the
// run, at once, without its bytes being read or written out.
TEST(RootOverGameTest, AHollowDataFileIsNamedAndRefusedWithoutBeingRead) {
  const ProgramUnderTest& program = theConverter();
  const std::optional<Account> owner =
      ::geteuid() == 0 ? std::optional<Account>(unprivilegedAccount()) : std::nullopt;
  Workspace workspace(sampleGame(sampleOf(program, 3, 2)), owner);
  const fs::path users = workspace.path("DATA\\USERS.DAT");
  // The other files as they were: reading the hollow one would read all its zeros.
  GameFiles before = workspace.files();
  before.erase("DATA\\USERS.DAT");
  ASSERT_EQ(::truncate(users.c_str(), off_t{4} << 30), 0);
  struct stat info {};
  ASSERT_EQ(::stat(users.c_str(), &info), 0);
  if (info.st_blocks * 512 > (off_t{4} << 30) / 16) GTEST_SKIP() << "this file system keeps no holes";
  const std::string named = "DATA\\USERS.DAT holds 4,294,967,296 bytes, but they take only ";
  const ProgramRun check = runProgram(program, workspace, [&] {
    ChildOptions options = workspace.options({});
    options.arguments = {"--check"};
    return options;
  }());
  EXPECT_EQ(check.exit, ChildExit::exited(1)) << check.screen;
  EXPECT_NE(check.screen.find(named), std::string::npos) << check.screen;
  EXPECT_NE(check.screen.find("The run cannot go ahead: DATA\\USERS.DAT cannot be converted.\n"), std::string::npos)
      << check.screen;
  const ProgramRun run = runProgram(program, workspace);
  EXPECT_EQ(run.exit, ChildExit::exited(1)) << run.screen;
  EXPECT_NE(run.screen.find(named), std::string::npos) << run.screen;
  EXPECT_TRUE(run.screen.ends_with(kNothingChanged)) << run.screen;
  ASSERT_EQ(::stat(users.c_str(), &info), 0);
  EXPECT_EQ(info.st_size, off_t{4} << 30);
  ASSERT_EQ(::truncate(users.c_str(), 0), 0);
  GameFiles after = workspace.files();
  after.erase("DATA\\USERS.DAT");
  EXPECT_EQ(differences(before, after), "");
}

// While root's run waits at its first question, with every data file prepared, the game's user swaps
// a file the commit would take: the run puts none of its changes in place, names the file, and
// leaves what was swapped in (and root's files) as it is.
TEST(RootOverGameTest, AFileSwappedDuringTheQuestionsIsNotTouched) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: the runs are root's over another user's game";
  const ProgramUnderTest& program = theConverter();
  const Account owner = unprivilegedAccount();
  const GameFiles game = sampleGame(sampleOf(program, 3, 2));
  struct Swap {
    const char* what;
    std::function<void(const Workspace&, const fs::path& roots)> swap;
    std::string named;
  };
  const Swap swaps[] = {
      {"the data file for a link to root's file",
       [](const Workspace& w, const fs::path& roots) {
         const fs::path link = w.outside("link");
         fs::create_symlink(roots / "victim", link);
         fs::rename(link, w.path("DATA\\USERS.DAT"));
       },
       "DATA\\USERS.DAT"},
      {"the temporary file for another (which the run erases as its own)",
       [](const Workspace& w, const fs::path&) {
         const fs::path other = w.path("DATA\\OTHER");
         writeFile(other, "the game user's bytes");
         fs::rename(other, w.path("DATA\\USERS.TMP"));
       },
       "DATA\\USERS.TMP"},
      {"DATA for a copy of it",
       [](const Workspace& w, const fs::path&) {
         const fs::path data = w.path("DATA");
         fs::copy(data, w.path("COPY"), fs::copy_options::recursive);
         fs::rename(data, w.path("GONE"));
         fs::rename(w.path("COPY"), data);
       },
       // The directory the run holds is no longer the one under its name.
       "DATA"},
  };
  for (const Swap& swap : swaps) {
    SCOPED_TRACE(swap.what);
    Workspace workspace(game, owner);
    const fs::path roots = workspace.outside("roots");
    fs::create_directories(roots);
    writeFile(roots / "victim", "root's own file");
    ASSERT_EQ(::chmod(roots.c_str(), 0700), 0);
    const auto rootsBefore = stampsBelow(roots);
    AnswerFifo answers(workspace.outside("answers"));
    answers.put("Y\n");
    ChildProcess child(workspace.program(program), ChildOptions{workspace.gameDirectory(), answers.path()});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto atQuestion = [&] { return child.output().find("Option ") != std::string::npos && child.output().ends_with(":"); };
    while (!atQuestion() && child.running() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(atQuestion()) << child.output();
    swap.swap(workspace, roots);
    // The game as the swap left it, but for the run's own temporary files, which it erases as it ends.
    const auto withoutTemporaries = [](GameFiles files) {
      std::erase_if(files, [](const auto& file) { return file.first.ends_with(".TMP"); });
      return files;
    };
    const GameFiles swapped = withoutTemporaries(workspace.files());
    std::string rest;
    for (std::size_t k = 1; k < program.answers.size(); ++k) rest += program.answers[k] + "\n";
    answers.put(rest);
    answers.close();
    EXPECT_EQ(child.wait(), ChildExit::exited(1)) << child.output();
    EXPECT_NE(child.output().find(swap.named + " changed while the run prepared its changes: the run puts none of them "
                                              "in place.\n"),
              std::string::npos)
        << child.output();
    EXPECT_TRUE(child.output().ends_with(kNothingChanged)) << child.output();
    const GameFiles after = workspace.files();
    EXPECT_EQ(after.count("QXCOMMIT.JNL"), 0u);
    EXPECT_EQ(differences(swapped, withoutTemporaries(after)), "");
    EXPECT_TRUE(stampsBelow(roots) == rootsBefore) << "root's directory was touched";
  }
}

// Where the trace of a run says it reached: the paths each system call names (a name relative to a
// directory handle joined to the directory strace shows for it), and the files behind the handles it
// used, each with whether the call could change it.
struct TracedPath {
  std::string call;
  fs::path path;
  bool changes;
  std::string line;  // the trace's line
};

std::vector<TracedPath> tracedPaths(const fs::path& trace, const fs::path& startedIn) {
  // The calls that name a file by a path, and of them those that change what it names (an open is
  // judged by its flags).
  static const std::set<std::string> changing = {
      "unlink", "unlinkat", "rename", "renameat", "renameat2", "link", "linkat", "symlink", "symlinkat",
      "mkdir", "mkdirat", "rmdir", "chmod", "fchmodat", "chown", "lchown", "fchownat", "utimensat",
      "truncate", "mknod", "mknodat", "creat", "setxattr", "lsetxattr", "removexattr", "lremovexattr"};
  static const std::set<std::string> naming = {
      "open", "openat", "openat2", "stat", "lstat", "newfstatat", "statx", "access", "faccessat", "faccessat2",
      "readlink", "readlinkat", "statfs", "getxattr", "lgetxattr", "listxattr", "llistxattr", "chdir",
      "getcwd", "inotify_add_watch", "utime", "utimes", "futimesat"};
  const std::regex callPattern(R"(^\d+\s+([a-z_0-9]+)\((.*))");
  const std::regex argument(R"((?:(AT_FDCWD|-?\d+)<([^>]*)>,\s*)?"((?:[^"\\]|\\.)*)\")");
  const std::regex handle(R"((?:^|[(,\s])\d+<(/[^>]*)>)");
  std::vector<TracedPath> paths;
  std::ifstream in(trace);
  std::string line;
  while (std::getline(in, line)) {
    std::smatch call;
    if (!std::regex_search(line, call, callPattern)) continue;
    const std::string name = call[1];
    const std::string rest = call[2];
    if (name == "execve" || name == "write" || name == "read" || name == "pwrite64" || name == "pread64") {
      // Their strings are argument lists and file contents; the handles they use still count.
    } else if (naming.count(name) != 0 || changing.count(name) != 0) {
      const bool opensToChange = rest.find("O_WRONLY") != std::string::npos ||
                                 rest.find("O_RDWR") != std::string::npos || rest.find("O_CREAT") != std::string::npos;
      for (auto it = std::sregex_iterator(rest.begin(), rest.end(), argument); it != std::sregex_iterator(); ++it) {
        const std::string text = (*it)[3];
        fs::path path(text);
        if (path.is_relative()) path = ((*it)[2].matched ? fs::path((*it)[2].str()) : startedIn) / path;
        paths.push_back({name, path.lexically_normal(), changing.count(name) != 0 || opensToChange, line});
        if (name == "getcwd" || name == "chdir") break;
      }
    }
    for (auto it = std::sregex_iterator(rest.begin(), rest.end(), handle); it != std::sregex_iterator(); ++it) {
      paths.push_back({name, fs::path((*it)[1].str()).lexically_normal(), false, line});
    }
  }
  return paths;
}

bool below(const fs::path& path, const fs::path& directory) {
  const fs::path relative = path.lexically_relative(directory);
  return !relative.empty() && *relative.begin() != "..";
}

// Root's run with a backup, then root's restore from it, each traced by strace through every call
// that names a file or uses a handle: each path they change lies in the game or the backup
// directory, and each other one they read is the game's, the backup's, the answers, the program
// itself, or one of the system's (the loader, the user database, /proc of its own, its terminal).
TEST(RootOverGameTest, EveryPathTheRunAndTheRestoreUseLiesInTheGameOrItsBackup) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: the runs are root's over another user's game";
  if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  const ProgramUnderTest& program = theConverter();
  const Account owner = unprivilegedAccount();
  Workspace workspace(sampleGame(sampleOf(program, 3, 2)), owner);
  fs::create_directories(workspace.outside("bak"));
  giveTo(workspace.outside("bak"), owner);
  const fs::path game = fs::canonical(workspace.gameDirectory());
  const fs::path backup = fs::canonical(workspace.outside("bak"));
  const fs::path programs = fs::path(workspace.program(program)).parent_path();
  // The leak check at the end of a sanitized program traces the program itself, which a traced
  // program may not.
  const char* saved = std::getenv("ASAN_OPTIONS");
  const std::string savedOptions = saved != nullptr ? saved : "";
  ::setenv("ASAN_OPTIONS", (savedOptions.empty() ? "" : savedOptions + ":").append("detect_leaks=0").c_str(), 1);
  struct Traced {
    const char* what;
    std::vector<std::string> answers;
    std::string argument;
    std::string ended;  // a line of its end
  };
  const Traced runs[] = {
      {"the run", program.answers, "--backup=../bak", "To put it back, run this in the game directory:"},
      {"the restore", {"Y", ""}, "--restore=../bak", "put back"},
  };
  for (const Traced& traced : runs) {
    SCOPED_TRACE(traced.what);
    const fs::path trace = workspace.outside("trace");
    ChildOptions options = workspace.options(traced.answers);
    options.user.reset();
    options.group.reset();
    options.arguments = {"-f", "-y", "-qq", "-s", "4096", "-e", "trace=%file,%desc", "-o", trace.string(),
                         workspace.program(program), traced.argument};
    ChildProcess child("/usr/bin/strace", options);
    const ChildExit exit = child.wait(std::chrono::seconds(120));
    if (exit == ChildExit::exited(1) && child.output().empty() && child.errors().find("ptrace") != std::string::npos) {
      GTEST_SKIP() << "this machine does not let strace trace: " << child.errors();
    }
    ASSERT_EQ(exit, ChildExit::exited(0)) << child.output() << child.errors();
    ASSERT_NE(child.output().find(traced.ended), std::string::npos) << child.output();
    const std::vector<TracedPath> paths = tracedPaths(trace, game);
    ASSERT_GT(paths.size(), 50u) << "the trace holds next to nothing";
    std::size_t inGame = 0;
    for (const TracedPath& each : paths) {
      // Standard input is the answers the test gives.
      const bool ours = each.path == game || below(each.path, game) || each.path == backup ||
                        below(each.path, backup) || each.path == fs::canonical(options.input);
      inGame += ours ? 1 : 0;
      if (ours) continue;
      EXPECT_FALSE(each.changes) << each.call << " of " << each.path << " changes what lies outside the game: "
                                 << each.line;
      const bool system = below(each.path, "/etc") || below(each.path, "/lib") || below(each.path, "/lib64") ||
                          below(each.path, "/usr") || below(each.path, "/proc") || below(each.path, "/sys") ||
                          below(each.path, "/dev") || below(each.path, programs) || each.path == programs ||
                          // The C library's user database looks at the root directory itself, to
                          // tell whether it changed since its configuration was read.
                          each.path == "/";
      EXPECT_TRUE(system) << each.call << " of " << each.path << " reaches outside the game and its backup: "
                          << each.line;
    }
    EXPECT_GT(inGame, 50u);
    fs::remove(trace);
  }
  if (saved != nullptr) {
    ::setenv("ASAN_OPTIONS", savedOptions.c_str(), 1);
  } else {
    ::unsetenv("ASAN_OPTIONS");
  }
}

// One swap a watcher of the game user's makes over and over while a run goes on: the file or
// directory under `name` moved aside and something else put in its place, then put back.
struct WatchedSwap {
  const char* what;
  std::string name;  // the game's name swapped
  enum class With { LinkToRoots, Fifo, LinkToDevice, PlantedLink, PlantedFifo } with;
  std::string target;  // LinkToRoots: the entry of root's directory the link leads to
};

// A process of the game user's that swaps one name of the game as fast as it can, every `pause`
// microseconds, until it is stopped; it then puts back what it moved aside. A swap whose place the
// run took meanwhile (a rename of its own over a FIFO) is left as it is: `displaced` tells so, with
// the name moved aside still under its `.w` name.
class Watcher {
 public:
  Watcher(const fs::path& path, const WatchedSwap& swap, const fs::path& roots, std::optional<Account> as,
          long pause)
      : path_(path.string()), aside_(path.string() + ".w"), target_(swap.with == WatchedSwap::With::LinkToDevice
                                                                        ? std::string("/dev/zero")
                                                                        : (roots / swap.target).string()) {
    const WatchedSwap::With with = swap.with;
    // The signal that stops it is held from the start, so that it only ever ends between swaps.
    sigset_t stopping, before;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGUSR1);
    ::pthread_sigmask(SIG_BLOCK, &stopping, &before);
    pid_ = ::fork();
    if (pid_ != 0) ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ != 0) return;
    // Only system calls from here on: the test may run threads of its own.
    if (as && (::setgroups(0, nullptr) != 0 || ::setgid(as->group) != 0 || ::setuid(as->user) != 0)) ::_exit(3);
    const timespec wait{0, pause * 1000};
    int displaced = 0;
    while (::getppid() != 1 && !stopped()) {
      struct stat put {};
      bool moved = false;
      if (with == WatchedSwap::With::PlantedLink || with == WatchedSwap::With::PlantedFifo) {
        const int made = with == WatchedSwap::With::PlantedFifo ? ::mkfifo(path_.c_str(), 0644)
                                                                : ::symlink(target_.c_str(), path_.c_str());
        if (made != 0) {
          ::nanosleep(&wait, nullptr);
          continue;
        }
      } else {
        // The replacement is made under the name aside, then the two names are exchanged in one
        // step: the name is never without a file, which a run would take for one not there.
        const int made = with == WatchedSwap::With::Fifo ? ::mkfifo(aside_.c_str(), 0644)
                                                         : ::symlink(target_.c_str(), aside_.c_str());
        if (made != 0 || ::renameat2(AT_FDCWD, aside_.c_str(), AT_FDCWD, path_.c_str(), RENAME_EXCHANGE) != 0) {
          ::unlink(aside_.c_str());
          ::nanosleep(&wait, nullptr);
          continue;
        }
        moved = true;
      }
      if (::lstat(path_.c_str(), &put) != 0) put.st_ino = 0;
      ::nanosleep(&wait, nullptr);
      struct stat now {};
      if (::lstat(path_.c_str(), &now) == 0 && now.st_ino == put.st_ino && put.st_ino != 0) {
        if (moved) {
          ::renameat2(AT_FDCWD, aside_.c_str(), AT_FDCWD, path_.c_str(), RENAME_EXCHANGE);
          ::unlink(aside_.c_str());
        } else {
          ::unlink(path_.c_str());
        }
      } else {
        displaced = 1;
        break;
      }
      ::nanosleep(&wait, nullptr);
    }
    ::_exit(displaced);
  }
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;
  ~Watcher() {
    if (pid_ > 0 && !reaped_) stop();
  }

  // Stops the watcher once its swap is put back; whether a swap was displaced.
  bool stop() {
    ::kill(pid_, SIGUSR1);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
  }

 private:
  static bool stopped() {
    sigset_t pending;
    sigpending(&pending);
    return sigismember(&pending, SIGUSR1) == 1;
  }

  std::string path_, aside_, target_;
  pid_t pid_ = -1;
  bool reaped_ = false;
};

// The table of swaps a watcher of the game user's makes while the run goes on, under every name
// the run touches: each run ends (no FIFO or device holds it), shows no control character, leaves
// root's directory beside the game as it was, and ends with the game as it was or converted as a
// run without the watcher converts it. `asRoot`: root's run over the game user's game; else the
// game user's own run, whose behaviour is the same.
void watchedSwapsEndWell(const ProgramUnderTest& program, bool asRoot) {
  const bool root = ::geteuid() == 0;
  const std::optional<Account> owner = root ? std::optional<Account>(unprivilegedAccount()) : std::nullopt;
  const CleanRun clean = cleanRunOf(program);
  const WatchedSwap swaps[] = {
      {"the player file for a link to root's file", "DATA\\USERS.DAT", WatchedSwap::With::LinkToRoots, "victim"},
      {"the player file for a FIFO", "DATA\\USERS.DAT", WatchedSwap::With::Fifo, ""},
      {"a data file for a link to a device", "DATA\\NPCS.DAT", WatchedSwap::With::LinkToDevice, ""},
      {"QUORVEX.CFG for a link to root's file", "QUORVEX.CFG", WatchedSwap::With::LinkToRoots, "victim"},
      {"QUORVEX.CFG for a FIFO", "QUORVEX.CFG", WatchedSwap::With::Fifo, ""},
      {"a stale file for a FIFO", "NODE\\ONLINERS.DAT", WatchedSwap::With::Fifo, ""},
      {"DATA for a link to root's directory", "DATA", WatchedSwap::With::LinkToRoots, "DATA"},
      {"NODE for a link to root's directory", "NODE", WatchedSwap::With::LinkToRoots, "DATA"},
      {"a temporary file's name for a link to root's file", "DATA\\USERS.TMP", WatchedSwap::With::PlantedLink,
       "victim"},
      {"the commit record's name for a link to root's file", "QXCOMMIT.JNL", WatchedSwap::With::PlantedLink,
       "victim"},
      {"the backup record's name for a FIFO", "QXBACKUP.JNL", WatchedSwap::With::PlantedFifo, ""},
      {"the player file for a link to a file whose name holds escape sequences", "DATA\\USERS.DAT",
       WatchedSwap::With::LinkToRoots, "\x1b]0;owned\x07\x9b" "2J"},
      {"the backup directory for a link to root's directory", "..\\bak", WatchedSwap::With::LinkToRoots, "DATA"},
  };
  // From a swap a few system calls long to one that spans most of the run.
  const long pauses[] = {50, 400, 3000};
  for (const WatchedSwap& swap : swaps) {
    for (const long pause : asRoot ? std::vector<long>(std::begin(pauses), std::end(pauses)) : std::vector<long>{400}) {
      SCOPED_TRACE(program.name + ": " + swap.what + ", every " + std::to_string(pause) + " us");
      Workspace workspace(clean.before, owner);
      const fs::path roots = workspace.outside("roots");
      fs::create_directories(roots / "DATA");
      writeFile(roots / "victim", "root's own file");
      writeFile(roots / "DATA" / "USERS.DAT", "root's own file");
      if (!swap.target.empty() && !fs::exists(roots / swap.target)) writeFile(roots / swap.target, "root's own file");
      // Read-only for every user but root: where the tests run as another user, the directory is
      // that user's own, and the links to it that user's too, which the run follows.
      for (const auto& entry : fs::recursive_directory_iterator(roots)) {
        ASSERT_EQ(::chmod(entry.path().c_str(), entry.is_directory() ? 0555 : 0444), 0);
      }
      ASSERT_EQ(::chmod(roots.c_str(), asRoot ? 0700 : 0555), 0);
      fs::create_directories(workspace.outside("bak"));
      if (owner) giveTo(workspace.outside("bak"), *owner);
      const auto rootsBefore = stampsBelow(roots);
      ChildOptions options = workspace.options(program.answers);
      if (asRoot) {
        options.user.reset();
        options.group.reset();
      }
      options.arguments = {"--backup=../bak"};
      const fs::path swapped =
          swap.name.starts_with("..\\") ? workspace.outside(swap.name.substr(3)) : workspace.path(swap.name);
      Watcher watcher(swapped, swap, roots, owner, pause);
      ChildProcess child(workspace.program(program), options);
      const ChildExit exit = child.wait(std::chrono::seconds(60));
      const bool displaced = watcher.stop();
      ASSERT_EQ(exit.kind, ChildExit::Kind::Exited) << exit << child.output() << child.errors();
      const std::string screen = child.output() + child.errors();
      EXPECT_EQ(screen.find_first_of("\x1b\x07\x9b"), std::string::npos) << "a control character reached the screen";
      // Where the tests run as another user, the directory and the links to it are that user's own,
      // which the run follows: a second link it gave one of the files there for a moment changed the
      // file's status time, though nothing of the file.
      auto rootsNow = stampsBelow(roots);
      if (!root) {
        for (auto& [name, stamp] : rootsNow) {
          if (const auto before = rootsBefore.find(name); before != rootsBefore.end()) stamp.changed = before->second.changed;
        }
      }
      EXPECT_TRUE(rootsNow == rootsBefore) << "root's directory was touched\n" << screen;
      GameFiles after = workspace.files();
      std::erase_if(after, [](const auto& file) { return file.first.ends_with(".W") || file.first.ends_with(".w"); });
      if (displaced) std::erase_if(after, [&](const auto& file) { return file.first == swap.name; });
      const bool unchanged = differences(clean.before, after) == "";
      bool converted = differences(clean.after, after) == "";
      // The game's user follows their own links: a run whose first look found a directory swapped
      // for one converts the game as it found it, the directory the link led to in its place.
      if (!asRoot && !converted) {
        GameFiles found = clean.after;
        const std::string below = swap.name + "\\";
        std::erase_if(found, [&](const auto& file) { return file.first.starts_with(below); });
        for (const auto& [name, bytes] : clean.before) {
          if (name.starts_with(below)) found[name] = bytes;
        }
        converted = differences(found, after) == "";
      }
      EXPECT_TRUE(unchanged || converted) << "the game is neither as it was nor converted: "
                                          << differences(clean.after, after) << "\n" << screen
                                          << "\nas it was: " << differences(clean.before, after);
      if (exit.value == 0) {
        EXPECT_TRUE(converted) << screen;
      } else if (!displaced) {
        EXPECT_TRUE(unchanged) << screen;
      }
    }
  }
}

TEST(RootOverGameTest, AWatcherOfTheGameUsersSwappingEveryNameTheRunTouchesLeadsItNowhere) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: the runs are root's over another user's game";
  for (const ProgramUnderTest* program : {&theConverter(), &theUpgrader()}) watchedSwapsEndWell(*program, /*asRoot=*/true);
}

TEST(RootOverGameTest, TheGamesUserSwappingTheirOwnGameDuringTheirRunEndsAsWell) {
  for (const ProgramUnderTest* program : {&theConverter(), &theUpgrader()}) watchedSwapsEndWell(*program, /*asRoot=*/false);
}

// The same records, written by the game's user who runs the program over their own game, are that
// user's own: a commit that one of their runs recorded is finished, and one of root's directories
// named in a backup's record is still refused when it is not the directory the backup went to.
TEST(RootOverGameTest, TheGamesUserFinishesACommitTheirOwnRunRecorded) {
  const ProgramUnderTest& program = theConverter();
  const bool root = ::geteuid() == 0;
  const std::optional<Account> owner = root ? std::optional<Account>(unprivilegedAccount()) : std::nullopt;
  GameFiles game = sampleGame(sampleOf(program, 3, 2));
  const testsupport::Bytes newPlayers = testsupport::bytesOf("new players");
  game["DATA\\USERS.TMP"] = newPlayers;
  game["QXCOMMIT.JNL"] =
      testsupport::bytesOf(std::string(kCommitHeading) + "replace\tDATA\\USERS.TMP\tDATA\\USERS.DAT\r\nend\r\n");
  Workspace workspace(game, owner);
  ASSERT_EQ(::chmod(workspace.path("QXCOMMIT.JNL").c_str(), 0644), 0);
  const ProgramRun run = runProgram(program, workspace, workspace.options({"Y"}));
  EXPECT_NE(run.screen.find("The changes of an interrupted run were put in place first."), std::string::npos)
      << run.screen;
  const GameFiles after = workspace.files();
  EXPECT_EQ(after.count("QXCOMMIT.JNL"), 0u);
  ASSERT_EQ(after.count("DATA\\USERS.DAT"), 1u);
  EXPECT_EQ(after.at("DATA\\USERS.DAT"), newPlayers);
}

}  // namespace
}  // namespace quorvex::reliability
