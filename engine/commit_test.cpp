// The commit puts in place only what the run prepared: a file, a temporary file or a directory that
// another hand swapped between the preparation and the commit (during the questions) stops the
// commit before its record, naming it, and nothing of the game changes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/commit.h"
#include "testsupport/bytes.h"
#include "testsupport/memory_disk.h"
#include "testsupport/scripted_console.h"
#include "testsupport/set_clock.h"
#include "toolkit/replacement.h"

namespace quorvex {
namespace {

using testsupport::bytesOf;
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

}  // namespace
}  // namespace quorvex
