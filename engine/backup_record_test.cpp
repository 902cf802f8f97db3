// The two texts a backup adds to a run's files, read as another program or a damaged disk may leave
// them: the commit record with its moves into the outside directory (and the form a record had
// before there were any), and the backup's list.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/backup.h"
#include "engine/backup_list.h"
#include "engine/commit.h"
#include "engine/program_plan.h"
#include "testsupport/bytes.h"
#include "testsupport/memory_disk.h"
#include "testsupport/scripted_console.h"
#include "testsupport/set_clock.h"

namespace quorvex {
namespace {

using testsupport::Bytes;
using testsupport::bytesOf;
using testsupport::MemoryDisk;
using testsupport::ScriptedConsole;
using testsupport::SetClock;

constexpr std::string_view kHeading = "Quorvex maintenance: the changes of a run\r\n";

// A plan of one data file and one stale file: the names a record of it may hold.
ProgramPlan smallPlan() {
  ProgramPlan plan;
  plan.title = "Converter";
  plan.staleFiles = {"NODE\\ONLINERS.DAT"};
  plan.dataFiles.push_back(DataFileRow{kUsersFile, {}, nullptr});
  return plan;
}

struct Game {
  MemoryDisk disk;
  ScriptedConsole console;
  SetClock clock{CalendarDate{2026, 12, 20}};
  Host host{console, disk, clock};
  ProgramPlan plan = smallPlan();

  Game() {
    disk.addFile("DATA\\USERS.DAT", bytesOf("old players"));
    disk.addFile("DATA\\USERS.TMP", bytesOf("new players"));
  }

  // The record's line for the outside directory at `path`, as the commit writes it.
  std::string outsideLine(std::string_view path) {
    disk.placeOutside(path);
    FileFacts facts;
    EXPECT_EQ(disk.lookAtFile(std::string(kOutside), facts), 0);
    return "outside\t" + std::to_string(facts.device) + "\t" + std::to_string(facts.inode) + "\t" +
           std::string(path) + "\r\n";
  }
};

// A record that an earlier build wrote, without an outside directory or files to erase afterwards,
// is finished as it always was; one with a backup's moves gives the backup's files their names
// first, in the directory it names, and erases the record of the backup's making last.
TEST(BackupCommitRecordTest, ARecordWithOrWithoutTheBackupsMovesIsFinished) {
  {
    Game game;
    game.disk.addFile("QXCOMMIT.JNL",
                      bytesOf(std::string(kHeading) + "replace\tDATA\\USERS.TMP\tDATA\\USERS.DAT\r\nend\r\n"));
    EXPECT_EQ(finishRecordedCommit(game.host, game.plan), RecordedCommit::Finished) << game.console.text();
    EXPECT_EQ(game.disk.contents("DATA\\USERS.DAT"), bytesOf("new players"));
    EXPECT_FALSE(game.disk.hasFile("QXCOMMIT.JNL"));
  }
  {
    Game game;
    game.disk.addDirectory("OLD");
    game.disk.addDirectory("OLD\\DATA");
    game.disk.addFile("OLD\\DATA\\USERS.DA$", bytesOf("old players"));
    game.disk.addFile("OLD\\QXBACKUP.TX$", bytesOf("the list"));
    game.disk.addFile("QXBACKUP.JNL", bytesOf("the backup's record"));
    game.disk.addFile("QXCOMMIT.JNL",
                      bytesOf(std::string(kHeading) +
                              game.outsideLine("OLD") +
                              "move\t:\\DATA\\USERS.DA$\t:\\DATA\\USERS.DAT\r\n"
                              "move\t:\\QXBACKUP.TX$\t:\\QXBACKUP.TXT\r\n"
                              "replace\tDATA\\USERS.TMP\tDATA\\USERS.DAT\r\n"
                              "afterwards\tQXBACKUP.JNL\r\nend\r\n"));
    EXPECT_EQ(finishRecordedCommit(game.host, game.plan), RecordedCommit::Finished) << game.console.text();
    EXPECT_EQ(game.disk.contents("DATA\\USERS.DAT"), bytesOf("new players"));
    EXPECT_EQ(game.disk.contents("OLD\\DATA\\USERS.DAT"), bytesOf("old players"));
    EXPECT_EQ(game.disk.contents("OLD\\QXBACKUP.TXT"), bytesOf("the list"));
    for (const char* gone : {"OLD\\DATA\\USERS.DA$", "OLD\\QXBACKUP.TX$", "QXBACKUP.JNL", "QXCOMMIT.JNL"}) {
      EXPECT_FALSE(game.disk.hasFile(gone)) << gone;
    }
  }
}

// A record the commit cannot have written is no record: the run takes no step of it.
TEST(BackupCommitRecordTest, ARecordThatIsNotWholeOrNamesNoOutsideDirectoryIsNotTaken) {
  const std::string move = "move\t:\\DATA\\USERS.DA$\t:\\DATA\\USERS.DAT\r\n";
  const std::string replace = "replace\tDATA\\USERS.TMP\tDATA\\USERS.DAT\r\n";
  const std::pair<const char*, std::string> cases[] = {
      {"a move into the outside directory with none named", move + replace},
      {"the outside directory named after a step", replace + "outside\tOLD\r\n"},
      {"the outside directory named twice", "outside\tOLD\r\noutside\tOLD\r\n" + replace},
      {"a move with three names", "outside\tOLD\r\nmove\ta\tb\tc\r\n"},
      {"a move with one name", "outside\tOLD\r\nmove\t:\\DATA\\USERS.DA$\r\n"},
      {"an empty outside directory", "outside\t\r\n" + replace},
      {"an outside directory without its identity", "outside\tOLD\r\n" + replace},
      {"an identity that is no number", "outside\t1x\t2\tOLD\r\n" + replace},
      {"afterwards with two names", replace + "afterwards\tQXBACKUP.JNL\tX\r\n"},
  };
  for (const auto& [what, steps] : cases) {
    SCOPED_TRACE(what);
    Game game;
    game.disk.addFile("QXCOMMIT.JNL", bytesOf(std::string(kHeading) + steps + "end\r\n"));
    EXPECT_EQ(finishRecordedCommit(game.host, game.plan), RecordedCommit::Unreadable);
    EXPECT_EQ(game.disk.contents("DATA\\USERS.DAT"), bytesOf("old players"));
    EXPECT_TRUE(game.disk.hasFile("QXCOMMIT.JNL"));
  }
}

// A record names only what a commit of the program changes, and is a file that no one but the user
// the run works as could have written; anything else is refused with its line before any step,
// whatever the rest of it holds.
TEST(BackupCommitRecordTest, ARecordOfStrayNamesOrOfAnotherUserIsRefusedBeforeAnyStep) {
  const std::string replace = "replace\tDATA\\USERS.TMP\tDATA\\USERS.DAT\r\n";
  struct Case {
    const char* what;
    std::string steps;
    std::string refusal;
    FileFacts facts{};
  };
  FileFacts foreign;
  foreign.ownedByRunner = false;
  foreign.owner = "nobody";
  FileFacts shared;
  shared.othersMayWrite = true;
  FileFacts linked;
  linked.links = 2;
  FileFacts fifo;
  fifo.kind = FileFacts::Kind::Other;
  const Case cases[] = {
      {"a deletion of a file no commit deletes", "delete\t..\\secret\\victim\r\n" + replace,
       "names ..\\secret\\victim, which no commit of this program changes"},
      {"a deletion of a data file", "delete\tDATA\\USERS.DAT\r\n", "names DATA\\USERS.DAT"},
      {"a replacement from another file", "replace\t..\\shadow\tQUORVEX.CFG\r\n", "names ..\\shadow and QUORVEX.CFG"},
      {"a replacement of another file", "replace\tDATA\\USERS.TMP\t/root/.ssh/authorized_keys\r\n",
       "names DATA\\USERS.TMP and /root/.ssh/authorized_keys"},
      {"a move out of the game", "move\tDATA\\USERS.DAT\t..\\USERS.DAT\r\n", "names DATA\\USERS.DAT and"},
      {"an erasure afterwards of another file", replace + "afterwards\t..\\..\\victim\r\n",
       "names ..\\..\\victim, which no commit of this program erases"},
      {"the outside directory of another identity", "outside\t7\t7\tOLD\r\nmove\t:\\QXBACKUP.TX$\t:\\QXBACKUP.TXT\r\n",
       "names OLD as the backup's directory, which is no longer the directory the backup went to"},
      {"a record of another user's", replace, "is a file of nobody's, not of the user this run works as", foreign},
      {"a record others may write", replace, "may be written by users besides its owner", shared},
      {"a record with a second name", replace, "has other names (links) besides this one", linked},
      {"a record that is no regular file", replace, "is no regular file", fifo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Game game;
    game.disk.addDirectory("OLD");
    game.disk.addFile("QXCOMMIT.JNL", bytesOf(std::string(kHeading) + c.steps + "end\r\n"));
    game.disk.setFileFacts("QXCOMMIT.JNL", c.facts);
    EXPECT_EQ(refusedCommitRecord(game.disk, game.plan).find(c.refusal), 1u) << refusedCommitRecord(game.disk, game.plan);
    const std::uint64_t before = game.disk.operations();
    EXPECT_EQ(finishRecordedCommit(game.host, game.plan), RecordedCommit::Unreadable);
    EXPECT_EQ(game.console.text(), "QXCOMMIT.JNL " + refusedCommitRecord(game.disk, game.plan).substr(1) +
                                       ": a run takes no orders from it. If no run of this program as this user left "
                                       "it, remove it and run again.\n");
    EXPECT_GT(game.disk.operations(), before);
    EXPECT_EQ(game.disk.contents("DATA\\USERS.DAT"), bytesOf("old players"));
    EXPECT_TRUE(game.disk.hasFile("DATA\\USERS.TMP"));
    EXPECT_TRUE(game.disk.hasFile("QXCOMMIT.JNL"));
  }
}

// The record of a backup in the making that an earlier run left: the next run takes away the files
// and directories it lists as made, and nothing else in the directory (another game's backup that
// went there too), a line cut short by a crash naming nothing; a line that no run writes, or a name
// the plan keeps nothing under, is refused with nothing taken away.
TEST(BackupMakingRecordTest, ARunTakesAwayOnlyWhatItsOwnRecordListsAsMade) {
  struct Case {
    const char* what;
    std::string made;  // the lines behind the identity
    std::vector<std::string> gone;
    std::string refusal;  // "" where the record is taken
  };
  const std::vector<std::string> others = {"OLD\\QUORVEX.CF$", "OLD\\NODE\\ONLINERS.DA$"};
  const Case cases[] = {
      {"nothing made yet", "", {}, ""},
      {"a directory and one file", "subdirectory\tDATA\r\nstaged\tDATA\\USERS.DAT\r\n", {"OLD\\DATA\\USERS.DA$"}, ""},
      {"the list too", "subdirectory\tDATA\r\nstaged\tDATA\\USERS.DAT\r\nstaged\tQXBACKUP.TXT\r\n",
       {"OLD\\DATA\\USERS.DA$", "OLD\\QXBACKUP.TX$"}, ""},
      {"a line cut short", "subdirectory\tDATA\r\nstaged\tDATA\\USERS.DAT\r\nstaged\tQXBACK", {"OLD\\DATA\\USERS.DA$"}, ""},
      {"a file the plan keeps nothing under", "staged\t..\\victim\r\n", {}, " names ..\\victim, which no backup of this program keeps"},
      {"a directory the plan makes none of", "subdirectory\tSECRET\r\n", {}, " names SECRET, which no backup of this program makes"},
      {"a line no run writes", "erase\tQUORVEX.CF$\r\n", {}, " holds a line that no run of this program writes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Game game;
    game.disk.addDirectory("OLD");
    game.disk.addDirectory("OLD\\DATA");
    game.disk.addDirectory("OLD\\NODE");
    game.disk.addFile("OLD\\DATA\\USERS.DA$", bytesOf("this game's old players"));
    game.disk.addFile("OLD\\QXBACKUP.TX$", bytesOf("this game's list"));
    for (const std::string& other : others) game.disk.addFile(other, bytesOf("another game's backup"));
    game.disk.placeOutside("OLD");
    FileFacts identity;
    ASSERT_EQ(game.disk.lookAtFile(std::string(kOutside), identity), 0);
    game.disk.addFile("QXBACKUP.JNL", bytesOf("Quorvex maintenance: a backup in the making\r\ndirectory\tOLD\r\nmade\tno\r\n"
                                              "end\r\nidentity\t" + std::to_string(identity.device) + "\t" +
                                              std::to_string(identity.inode) + "\r\n" + c.made));
    EXPECT_EQ(refusedBackupRecord(game.disk, game.plan), c.refusal);
    EXPECT_EQ(eraseBackupLeftovers(game.host, game.plan), c.refusal.empty()) << game.console.text();
    EXPECT_EQ(game.disk.hasFile("QXBACKUP.JNL"), !c.refusal.empty());
    for (const char* name : {"OLD\\DATA\\USERS.DA$", "OLD\\QXBACKUP.TX$"}) {
      const bool gone = std::find(c.gone.begin(), c.gone.end(), name) != c.gone.end();
      EXPECT_EQ(game.disk.hasFile(name), !gone) << name;
    }
    // A directory it made goes once empty; the other game's files stay.
    EXPECT_EQ(game.disk.hasDirectory("OLD\\DATA"), c.gone.empty());
    for (const std::string& other : others) EXPECT_TRUE(game.disk.hasFile(other)) << other;
  }
}

TEST(BackupListTest, TheListReadsBackAsItWasWrittenAndNothingElseReadsAsAList) {
  const BackupList list{"Converter", "0.17", "0.18", {{"DATA\\USERS.DAT", 6565}, {"QUORVEX.CFG", 0}}};
  const std::string text = backupListText(list);
  EXPECT_EQ(text,
            "Quorvex maintenance: a backup of the game before a run\r\nprogram\tConverter\r\nfrom\t0.17\r\nto\t0.18\r\n"
            "file\t6565\tDATA\\USERS.DAT\r\nfile\t0\tQUORVEX.CFG\r\nend\r\n");
  EXPECT_EQ(parseBackupList(text), list);

  const std::string head =
      "Quorvex maintenance: a backup of the game before a run\r\nprogram\tConverter\r\nfrom\t0.17\r\nto\t0.18\r\n";
  const std::pair<const char*, std::string> broken[] = {
      {"no end line", head + "file\t1\tQUORVEX.CFG\r\n"},
      {"another heading", "Quorvex maintenance: the changes of a run\r\nprogram\tConverter\r\nfrom\t0.17\r\nto\t0.18\r\nend\r\n"},
      {"a size that is no number", head + "file\tsix\tQUORVEX.CFG\r\nend\r\n"},
      {"a negative size", head + "file\t-1\tQUORVEX.CFG\r\nend\r\n"},
      {"a size beyond 64 bits", head + "file\t18446744073709551616\tQUORVEX.CFG\r\nend\r\n"},
      {"a file without a name", head + "file\t1\t\r\nend\r\n"},
      {"a name with a tab", head + "file\t1\tQUORVEX\t.CFG\r\nend\r\n"},
      {"a line it does not know", head + "kept\t1\tQUORVEX.CFG\r\nend\r\n"},
      {"the versions swapped", "Quorvex maintenance: a backup of the game before a run\r\nprogram\tConverter\r\nto\t0.18\r\n"
                               "from\t0.17\r\nend\r\n"},
      {"no program", "Quorvex maintenance: a backup of the game before a run\r\nprogram\t\r\nfrom\t0.17\r\nto\t0.18\r\nend\r\n"},
      {"random bytes", std::string("\x00\xff\r\n\x1a", 5)},
  };
  for (const auto& [what, bytes] : broken) EXPECT_FALSE(parseBackupList(bytes).has_value()) << what;
}

}  // namespace
}  // namespace quorvex
