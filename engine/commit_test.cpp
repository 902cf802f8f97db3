// The commit puts in place only what the run prepared: a file, a temporary file or a directory that
// another hand swapped between the preparation and the commit (during the questions) stops the
// commit before its record, naming it, and nothing of the game changes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/commit.h"
#include "engine/program_plan.h"
#include "records/game_files.h"
#include "testsupport/bytes.h"
#include "testsupport/memory_disk.h"
#include "testsupport/scripted_console.h"
#include "testsupport/set_clock.h"
#include "toolkit/replacement.h"

namespace quorvex {
namespace {

using testsupport::bytesOf;
using testsupport::DiskFault;
using testsupport::MemoryDisk;
using testsupport::ScriptedConsole;
using testsupport::SetClock;

struct Game {
  MemoryDisk disk;
  ScriptedConsole console;
  SetClock clock{CalendarDate{2026, 12, 20}};
  Host host{console, disk, clock};
  Commit commit{host};

  // A stale file to delete and a data file replaced by its prepared temporary file.
  Game() {
    disk.addFile("NODE\\ONLINERS.DAT", bytesOf("stale"));
    disk.addFile("DATA\\USERS.DAT", bytesOf("old players"));
    commit.deleteFile("NODE\\ONLINERS.DAT");
    auto prepared = std::make_unique<Replacement>(disk, "DATA\\USERS.DAT", "DATA\\USERS.TMP");
    EXPECT_EQ(prepared->create(), 0);
    const std::string text = "new players";
    EXPECT_EQ(disk.write(prepared->handle(), {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}), 0);
    EXPECT_EQ(prepared->close(), 0);
    commit.replace(std::move(prepared));
  }
};

TEST(CommitTest, WhatNoOneTouchedIsCommitted) {
  Game game;
  EXPECT_EQ(game.commit.run(), Commit::Outcome::Committed) << game.console.text();
  EXPECT_EQ(game.disk.contents("DATA\\USERS.DAT"), bytesOf("new players"));
  EXPECT_FALSE(game.disk.hasFile("NODE\\ONLINERS.DAT"));
}

TEST(CommitTest, AFileOrDirectorySwappedSinceItsPreparationStopsTheCommitBeforeItsRecord) {
  struct Case {
    const char* what;
    std::function<void(MemoryDisk&)> swap;
    std::string named;
  };
  const Case cases[] = {
      {"the data file", [](MemoryDisk& d) { d.addFile("DATA\\USERS.DAT", bytesOf("swapped in")); }, "DATA\\USERS.DAT"},
      {"the temporary file", [](MemoryDisk& d) { d.addFile("DATA\\USERS.TMP", bytesOf("swapped in")); },
       "DATA\\USERS.TMP"},
      {"the stale file", [](MemoryDisk& d) { d.addFile("NODE\\ONLINERS.DAT", bytesOf("swapped in")); },
       "NODE\\ONLINERS.DAT"},
      {"the stale file's directory, made anew",
       [](MemoryDisk& d) {
         ASSERT_EQ(d.erase("NODE\\ONLINERS.DAT"), 0);
         ASSERT_EQ(d.removeDirectory("NODE"), 0);
         ASSERT_EQ(d.makeDirectory("NODE"), 0);
         d.addFile("NODE\\ONLINERS.DAT", bytesOf("swapped in"));
       },
       "NODE\\ONLINERS.DAT"},
      {"the stale file gone", [](MemoryDisk& d) { ASSERT_EQ(d.erase("NODE\\ONLINERS.DAT"), 0); }, "NODE\\ONLINERS.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Game game;
    c.swap(game.disk);
    const auto before = game.disk.fileNames();
    const auto usersBefore = game.disk.contents("DATA\\USERS.DAT");
    EXPECT_EQ(game.commit.run(), Commit::Outcome::NotBegun);
    EXPECT_EQ(game.console.text(),
              c.named + " changed while the run prepared its changes: the run puts none of them in place.\n");
    EXPECT_FALSE(game.disk.hasFile("QXCOMMIT.JNL"));
    EXPECT_EQ(game.disk.contents("DATA\\USERS.DAT"), usersBefore);
  }
}

// The plan of the game above, whose record a later run takes.
ProgramPlan gamePlan() {
  ProgramPlan plan;
  plan.title = "Converter";
  plan.staleFiles = {"NODE\\ONLINERS.DAT"};
  plan.dataFiles.push_back(DataFileRow{kUsersFile, {}, nullptr});
  return plan;
}

// A change that took place but that the disk did not make durable (the sync of its directory
// failed) is a failure of its step, never a success: the step is taken back with every one before
// it, and the game is as it was; where taking back meets the same, the record stays with the line
// that names the file and the step, and a later run on a disk that works takes the commit back. A
// record that went without being made durable leaves every change in place, and says so.
TEST(CommitTest, AChangeTheDiskDidNotMakeDurableFailsItsStepAndIsTakenBack) {
  enum class After { AsBefore, Converted, Recorded };
  struct Case {
    const char* what;
    DiskFault fault;
    bool hardLinks;
    Commit::Outcome outcome;
    std::string text;
    After after;
  };
  const std::string undoAt = "QXCOMMIT.JNL stays: the changes could not be taken back at ";
  const std::string again = "Once the disk takes changes again, run the program again.\n";
  const Case cases[] = {
      {"the stale file's second name", {.nth = 1, .op = DiskOp::Duplicate, .notDurable = true}, true,
       Commit::Outcome::NotBegun, "File-Alert! Unable to CREATE : NODE\\ONLINERS.DA~\n", After::AsBefore},
      {"the data file's second name", {.nth = 2, .op = DiskOp::Duplicate, .notDurable = true}, true,
       Commit::Outcome::NotBegun, "File-Alert! Unable to CREATE : DATA\\USERS.DA~\n", After::AsBefore},
      {"the record taking its name", {.nth = 1, .op = DiskOp::Rename, .notDurable = true}, true,
       Commit::Outcome::NotBegun, "File-Alert! Unable to RENAME \"QXCOMMIT.TMP\" to \"QXCOMMIT.JNL\"\n",
       After::AsBefore},
      {"the stale file's erasure", {.nth = 1, .op = DiskOp::Erase, .notDurable = true}, true,
       Commit::Outcome::Undone, "File-Alert! Unable to DELETE : NODE\\ONLINERS.DAT\n", After::AsBefore},
      {"every erasure from the stale file's on",
       {.nth = 1, .op = DiskOp::Erase, .persistent = true, .notDurable = true}, true, Commit::Outcome::Undone,
       "File-Alert! Unable to DELETE : NODE\\ONLINERS.DAT\n", After::AsBefore},
      {"the data file's rename", {.nth = 2, .op = DiskOp::Rename, .notDurable = true}, true,
       Commit::Outcome::Undone, "File-Alert! Unable to RENAME \"DATA\\USERS.TMP\" to \"DATA\\USERS.DAT\"\n",
       After::AsBefore},
      {"every rename from the data file's on", {.nth = 2, .op = DiskOp::Rename, .persistent = true, .notDurable = true},
       true, Commit::Outcome::Undone,
       "File-Alert! Unable to RENAME \"DATA\\USERS.TMP\" to \"DATA\\USERS.DAT\"\n", After::AsBefore},
      {"the stale file moved aside, without links", {.nth = 1, .op = DiskOp::RenameAsIs, .notDurable = true}, false,
       Commit::Outcome::Undone,
       "File-Alert! Unable to RENAME \"NODE\\ONLINERS.DAT\" to \"NODE\\ONLINERS.DA~\"\n", After::AsBefore},
      {"the record's erasure", {.nth = 2, .op = DiskOp::Erase, .notDurable = true}, true, Commit::Outcome::Split,
       "File-Alert! Unable to DELETE : QXCOMMIT.JNL\n"
       "QXCOMMIT.JNL went, but the disk did not make that durable: the changes\n"
       "are in place. Once the disk works again, run the program again.\n",
       After::Converted},
      {"every change from the stale file's erasure on", {.nth = 4, .persistent = true, .notDurable = true}, true,
       Commit::Outcome::Split,
       "File-Alert! Unable to DELETE : NODE\\ONLINERS.DAT\n"
       "File-Alert! Unable to RENAME \"NODE\\ONLINERS.DA~\" to \"NODE\\ONLINERS.DAT\"\n" +
           undoAt + "NODE\\ONLINERS.DAT,\nits rename from NODE\\ONLINERS.DA~.\n" + again,
       After::Recorded},
      {"every change from the data file's rename on", {.nth = 5, .persistent = true, .notDurable = true}, true,
       Commit::Outcome::Split,
       "File-Alert! Unable to RENAME \"DATA\\USERS.TMP\" to \"DATA\\USERS.DAT\"\n"
       "File-Alert! Unable to RENAME \"DATA\\USERS.DA~\" to \"DATA\\USERS.DAT\"\n" +
           undoAt + "DATA\\USERS.DAT,\nits rename from DATA\\USERS.DA~.\n" + again,
       After::Recorded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Game game;
    game.disk.setHardLinks(c.hardLinks);
    game.disk.injectFault(c.fault);
    EXPECT_EQ(game.commit.run(), c.outcome);
    EXPECT_TRUE(game.disk.faultStruck());
    EXPECT_EQ(game.console.text(), c.text);
    EXPECT_EQ(game.disk.hasFile("QXCOMMIT.JNL"), c.after == After::Recorded);
    if (c.after == After::Converted) {
      // Every step taken; the old files keep their second names for a record that a power cut
      // would bring back, which a later run then finds taken whole.
      EXPECT_EQ(game.disk.contents("DATA\\USERS.DAT"), bytesOf("new players"));
      EXPECT_FALSE(game.disk.hasFile("NODE\\ONLINERS.DAT"));
      EXPECT_EQ(game.disk.contents("DATA\\USERS.DA~"), bytesOf("old players"));
      EXPECT_EQ(game.disk.contents("NODE\\ONLINERS.DA~"), bytesOf("stale"));
      continue;
    }
    if (c.after == After::AsBefore) {
      EXPECT_FALSE(game.disk.hasFile("DATA\\USERS.DA~"));
      EXPECT_FALSE(game.disk.hasFile("NODE\\ONLINERS.DA~"));
    } else {
      // The run after, on a disk that works again, finds the commit being taken back and ends it.
      game.disk.injectFault({});
      ScriptedConsole console;
      Host later{console, game.disk, game.clock};
      EXPECT_EQ(finishRecordedCommit(later, gamePlan()), RecordedCommit::Undone);
      EXPECT_EQ(console.text(),
                "The changes of an interrupted run could not all be put in place and\n"
                "were taken back: the game is as it was before that run.\n");
      EXPECT_EQ(game.disk.fileNames(), (std::vector<std::string>{"DATA\\USERS.DAT", "NODE\\ONLINERS.DAT"}));
    }
    EXPECT_EQ(game.disk.contents("DATA\\USERS.DAT"), bytesOf("old players"));
    EXPECT_EQ(game.disk.contents("NODE\\ONLINERS.DAT"), bytesOf("stale"));
  }
}

}  // namespace
}  // namespace quorvex
