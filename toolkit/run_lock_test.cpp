// The lock on the game directory: one holder at a time, whether the other is this process or another
// one, released when its holder goes however it ends, and the lines each state writes.
#include "toolkit/run_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace quorvex {
namespace {

namespace fs = std::filesystem;

class RunLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "run_lock_test.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    directory = pattern;
  }
  void TearDown() override { fs::remove_all(directory); }

  std::string directory;
};

TEST_F(RunLockTest, OneHolderAtATime) {
  std::optional<RunLock> first(std::in_place, directory);
  EXPECT_EQ(first->state(), RunLockState::Held);
  EXPECT_EQ(RunLock(directory).state(), RunLockState::HeldElsewhere);
  EXPECT_EQ(RunLock(directory + "/.").state(), RunLockState::HeldElsewhere) << "the same directory by another name";
  first.reset();
  EXPECT_EQ(RunLock(directory).state(), RunLockState::Held) << "not released";
  EXPECT_TRUE(fs::is_empty(directory)) << "the lock left a file behind";
}

// Another process holds the lock until it is killed; the system releases it then.
TEST_F(RunLockTest, AKilledHolderReleasesTheLock) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    RunLock lock(directory);
    const char state = lock.state() == RunLockState::Held ? 'H' : 'x';
    if (::write(ready[1], &state, 1) != 1) _exit(1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char state = 0;
  ASSERT_EQ(::read(ready[0], &state, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(state, 'H');
  EXPECT_EQ(RunLock(directory).state(), RunLockState::HeldElsewhere);
  ::kill(holder, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(holder, &status, 0), holder);
  EXPECT_EQ(RunLock(directory).state(), RunLockState::Held);
}

TEST_F(RunLockTest, ADirectoryThatDoesNotOpenCannotBeLocked) {
  std::ofstream(directory + "/QUORVEX.CFG") << "a file";
  EXPECT_EQ(RunLock(directory + "/missing").state(), RunLockState::Unavailable);
  EXPECT_EQ(RunLock(directory + "/QUORVEX.CFG").state(), RunLockState::Unavailable);
}

struct Report {
  RunLockState state;
  std::string line;  // on standard error
  bool goOn;
};

TEST(RunLockReport, EachStateWritesItsLine) {
  const Report reports[] = {
      {RunLockState::Held, "", true},
      {RunLockState::HeldElsewhere, "Another converter or upgrader run is working in this directory.\n", false},
      {RunLockState::Unavailable,
       "This file system cannot lock the game directory: make sure no other converter or upgrader run works in "
       "it.\n",
       true},
  };
  std::string pattern = (fs::temp_directory_path() / "run_lock_report.XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  // Each state made for real: held, held by the first lock, and a directory that is not there.
  std::optional<RunLock> held(std::in_place, pattern);
  RunLock elsewhere(pattern);
  RunLock unavailable(pattern + "/missing");
  const RunLock* locks[] = {&*held, &elsewhere, &unavailable};
  for (std::size_t i = 0; i < std::size(reports); ++i) {
    ASSERT_EQ(locks[i]->state(), reports[i].state);
    int errors[2];
    ASSERT_EQ(::pipe(errors), 0);
    EXPECT_EQ(reportRunLock(*locks[i], errors[1]), reports[i].goOn) << i;
    ::close(errors[1]);
    std::string written;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(errors[0], buffer, sizeof buffer)) > 0) written.append(buffer, static_cast<std::size_t>(n));
    ::close(errors[0]);
    EXPECT_EQ(written, reports[i].line) << i;
  }
  held.reset();
  fs::remove_all(pattern);
}

}  // namespace
}  // namespace quorvex
