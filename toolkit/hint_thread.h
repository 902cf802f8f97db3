// Hands the system the hints of a pass over a large file on a thread of its own: start writing back
// a range just written, and drop from the cache a range read for the last time.
//
// Either call can wait: a writeback for a place in the disk's queue, or for the system's throttling
// of a writer that fills the cache faster than the disk drains it; a drop for every processor to hand
// back the pages it holds. Done on the writer's thread, that wait stops the writing; here the writer
// only queues the hint, and the thread hands the hints to the system in the order they came, joining
// ranges of one file that follow each other. A failed writeback is kept for its file and given at
// its next hint or at settle(); a failed drop changes nothing of the file and is not kept.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace quorvex {

enum class Hint { Writeback, Drop };

class HintThread {
 public:
  // Hands the system the hint for [offset, offset + length) of the open file `fd`; gives 0 or the
  // error number of the failure.
  using GiveHint = int (*)(Hint hint, int fd, std::uint64_t offset, std::uint64_t length);

  explicit HintThread(GiveHint give) : give_(give) {}
  // Gives what is queued and waits for it.
  ~HintThread();
  HintThread(const HintThread&) = delete;
  HintThread& operator=(const HintThread&) = delete;

  // Queues the hint for the range of `fd`. Gives the failure of an earlier writeback of the same file
  // not given yet, else 0. Where no thread can be started, the hint is given here and now.
  int queue(Hint hint, int fd, std::uint64_t offset, std::uint64_t length);
  // Waits until every hint for `fd` queued so far has been given, and gives the failure of any of its
  // writebacks not given yet. After it the thread holds nothing of `fd`, which may then be closed.
  int settle(int fd);

 private:
  struct Range {
    Hint hint;
    int fd;
    std::uint64_t offset;
    std::uint64_t length;
  };

  void work();
  int takeFailure(int fd);

  GiveHint give_;
  std::mutex mutex_;
  std::condition_variable changed_;  // a hint was queued or given, or the thread stops
  std::deque<Range> queue_;
  int busyWith_ = -1;            // the file whose hint the thread is giving now
  std::map<int, int> failures_;  // by file, the first failed writeback not yet given
  bool stopping_ = false;
  bool started_ = false;
  bool noThread_ = false;
  std::thread thread_;
};

}  // namespace quorvex
