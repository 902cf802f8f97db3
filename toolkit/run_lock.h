// One run at a time in a game directory: each program holds an exclusive lock on the directory for
// its whole run, taken before it shows or reads anything.
//
// On POSIX the lock is a flock on the directory itself; on Windows it is a named mutex whose name
// is made from the directory's identity on its volume. Either leaves no file behind, and the system
// releases it however the process ends. It is tried once and never waited for: a second run refuses
// at once.
#pragma once

#include <string>
#include <string_view>

namespace quorvex {

enum class RunLockState {
  Held,           // this run holds the lock
  HeldElsewhere,  // another run holds it
  Unavailable,    // the directory's file system cannot lock it (or the directory would not open)
};

class RunLock {
 public:
  // Tries to take the lock of `directory` ("." for the current one).
  explicit RunLock(const std::string& directory);
  // Releases the lock.
  ~RunLock();
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

  RunLockState state() const { return state_; }

 private:
  RunLockState state_ = RunLockState::Unavailable;
#ifdef _WIN32
  void* mutex_ = nullptr;  // the mutex's handle while this run holds it
#else
  int fd_ = -1;
#endif
};

// The line a state calls for on standard error, without its line end; empty for Held.
std::string_view runLockNotice(RunLockState state);

// Writes the state's line, if any, to `errorFd` (as writeStandardStream takes it). False when the run
// must not go on: another run works in the directory.
bool reportRunLock(const RunLock& lock, int errorFd = 2);

}  // namespace quorvex
