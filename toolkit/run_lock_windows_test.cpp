// One run at a time on the Windows host: the named mutex of a game directory, whatever path names
// it, held by one run, given up at its end; and the lines each state writes.
#include "toolkit/run_lock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <thread>

#include "testsupport/scratch_directory.h"

namespace quorvex {
namespace {

namespace fs = std::filesystem;

// The state a lock of `directory` gets on a thread of its own: a mutex a thread owns it may take
// again, as a run never does.
RunLockState stateElsewhere(const std::string& directory) {
  RunLockState state = RunLockState::Unavailable;
  std::thread([&] { state = RunLock(directory).state(); }).join();
  return state;
}

TEST(RunLockWindows, OneRunHoldsADirectoryWhateverPathNamesItAndGivesItUpAtItsEnd) {
  const fs::path game = testsupport::makeScratchDirectory("run_lock_windows_test");
  const fs::path other = testsupport::makeScratchDirectory("run_lock_windows_test");
  {
    RunLock held(game.string());
    ASSERT_EQ(held.state(), RunLockState::Held);
    std::string upper = game.string();
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    for (const std::string& path : {game.string(), upper, (game / "." ).string(), (game / ".." / game.filename()).string()}) {
      EXPECT_EQ(stateElsewhere(path), RunLockState::HeldElsewhere) << path;
    }
    EXPECT_EQ(stateElsewhere(other.string()), RunLockState::Held) << "another directory is free";
  }
  EXPECT_EQ(stateElsewhere(game.string()), RunLockState::Held) << "the lock outlived its run";
  EXPECT_EQ(stateElsewhere((game / "missing").string()), RunLockState::Unavailable);
  fs::remove_all(game);
  fs::remove_all(other);
}

TEST(RunLockWindows, EachStateHasItsLine) {
  EXPECT_EQ(runLockNotice(RunLockState::Held), "");
  EXPECT_EQ(runLockNotice(RunLockState::HeldElsewhere), "Another converter or upgrader run is working in this directory.");
  EXPECT_NE(runLockNotice(RunLockState::Unavailable).find("cannot lock the game directory"), std::string::npos);
}

}  // namespace
}  // namespace quorvex
