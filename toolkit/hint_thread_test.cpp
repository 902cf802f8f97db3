// The hint thread gives every hint in the order it came, joins ranges of one file that follow each
// other, keeps a failed writeback for its file until the next hint or settle(), and holds nothing of
// a file once settle() returns.
#include "toolkit/hint_thread.h"

#include <gtest/gtest.h>

#include <mutex>
#include <tuple>
#include <utility>
#include <vector>

namespace quorvex {
namespace {

using Given = std::tuple<Hint, int, std::uint64_t, std::uint64_t>;

std::mutex givenMutex;
std::vector<Given> given;
int failingFd = -1;  // a writeback of this file fails with 101

int record(Hint hint, int fd, std::uint64_t offset, std::uint64_t length) {
  std::lock_guard lock(givenMutex);
  given.emplace_back(hint, fd, offset, length);
  return hint == Hint::Writeback && fd == failingFd ? 101 : 0;
}

std::vector<Given> takeGiven() {
  std::lock_guard lock(givenMutex);
  return std::exchange(given, {});
}

TEST(HintThreadTest, EveryHintIsGivenInOrderBySettleTime) {
  takeGiven();
  failingFd = -1;
  HintThread thread(record);
  for (std::uint64_t k = 0; k < 200; ++k) {
    EXPECT_EQ(thread.queue(Hint::Writeback, 7, k * 10, 10), 0);
    if (k % 50 == 49) {
      EXPECT_EQ(thread.queue(Hint::Drop, 8, k, 1), 0);
    }
  }
  EXPECT_EQ(thread.settle(7), 0);
  EXPECT_EQ(thread.settle(8), 0);
  // Joined or not, the ranges of file 7 cover 0..2000 exactly, in order, and the drops of file 8 come
  // between them where they were queued.
  std::uint64_t next = 0;
  std::uint64_t drops = 0;
  for (const auto& [hint, fd, offset, length] : takeGiven()) {
    if (hint == Hint::Drop) {
      EXPECT_EQ(fd, 8);
      EXPECT_GE(next, 500 * (drops + 1)) << "a drop came before the writebacks queued ahead of it";
      ++drops;
      continue;
    }
    EXPECT_EQ(fd, 7);
    EXPECT_EQ(offset, next);
    next = offset + length;
  }
  EXPECT_EQ(next, 2000u);
  EXPECT_EQ(drops, 4u);
}

TEST(HintThreadTest, AFailedWritebackIsGivenOnceForItsOwnFile) {
  takeGiven();
  failingFd = 3;
  HintThread thread(record);
  EXPECT_EQ(thread.queue(Hint::Writeback, 3, 0, 10), 0);
  EXPECT_EQ(thread.queue(Hint::Writeback, 4, 0, 10), 0);
  EXPECT_EQ(thread.settle(4), 0) << "another file's failure";
  EXPECT_EQ(thread.settle(3), 101);
  EXPECT_EQ(thread.settle(3), 0) << "given twice";
  // A failure met after the last settle comes with the next hint of that file: once the hint of file 4
  // queued behind it is given, it is known.
  EXPECT_EQ(thread.queue(Hint::Writeback, 3, 10, 10), 0);
  EXPECT_EQ(thread.queue(Hint::Writeback, 4, 10, 10), 0);
  EXPECT_EQ(thread.settle(4), 0);
  EXPECT_EQ(thread.queue(Hint::Drop, 3, 0, 20), 101);
  // A failed drop changes nothing and is not kept.
  failingFd = -1;
  EXPECT_EQ(thread.settle(3), 0);
}

}  // namespace
}  // namespace quorvex
