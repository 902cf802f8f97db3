/*
 * Runs a queue of hints on one worker thread, started by the first queue(). The mutex guards the
 * queue, the failures and busyWith_, but is released while a hint is given, so a slow hint does
 * not hold up the caller.
 */
#include "toolkit/hint_thread.h"

#include <pthread.h>
#include <signal.h>

#include <system_error>

namespace quorvex {

HintThread::~HintThread() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  // The lock is released before the join, since work() needs it to empty the queue and return.
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

// The caller must hold mutex_. Taking a failure removes it, so it is reported once.
int HintThread::takeFailure(int fd) {
  auto failed = failures_.find(fd);
  if (failed == failures_.end()) return 0;
  const int error = failed->second;
  failures_.erase(failed);
  return error;
}

int HintThread::queue(Hint hint, int fd, std::uint64_t offset, std::uint64_t length) {
  std::unique_lock lock(mutex_);
  if (!started_ && !noThread_) {
    try {
      thread_ = std::thread([this] { work(); });
      started_ = true;
    } catch (const std::system_error&) {
      noThread_ = true;
    }
  }
  if (noThread_) {
    lock.unlock();
    const int error = give_(hint, fd, offset, length);
    return hint == Hint::Writeback ? error : 0;
  }
  const int earlier = takeFailure(fd);
  Range* last = queue_.empty() ? nullptr : &queue_.back();
  // With [0, 4096) last in the queue, a like hint at 4096 for 4096 bytes makes it [0, 8192).
  if (last != nullptr && last->hint == hint && last->fd == fd && last->offset + last->length == offset) {
    last->length += length;
  } else {
    queue_.push_back(Range{hint, fd, offset, length});
  }
  lock.unlock();
  changed_.notify_all();
  return earlier;
}

int HintThread::settle(int fd) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] {
    // A range being given has already left the queue, so the queue alone would not show it.
    if (busyWith_ == fd) return false;
    for (const Range& range : queue_) {
      if (range.fd == fd) return false;
    }
    return true;
  });
  return takeFailure(fd);
}

void HintThread::work() {
  // Signals stay with the program's own thread, whose handlers restore the console and erase the
  // temporary files.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, with nothing left to give
    const Range range = queue_.front();
    queue_.pop_front();
    busyWith_ = range.fd;
    lock.unlock();
    const int error = give_(range.hint, range.fd, range.offset, range.length);
    lock.lock();
    busyWith_ = -1;
    // try_emplace keeps the first failure when a later one follows.
    if (error != 0 && range.hint == Hint::Writeback) failures_.try_emplace(range.fd, error);
    changed_.notify_all();
  }
}

}  // namespace quorvex
