#include "toolkit/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace quorvex {

RunLock::RunLock(const std::string& directory) {
  fd_ = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return;
  int result;
  while ((result = ::flock(fd_, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (result == 0) {
    state_ = RunLockState::Held;
    return;
  }
  // EWOULDBLOCK: another open of the directory holds it. Anything else (ENOLCK, EOPNOTSUPP, EINVAL
  // and the like, from file systems that refuse flock) means no lock can be had here.
  state_ = errno == EWOULDBLOCK ? RunLockState::HeldElsewhere : RunLockState::Unavailable;
  ::close(fd_);
  fd_ = -1;
}

RunLock::~RunLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the only descriptor releases the lock
}

std::string_view runLockNotice(RunLockState state) {
  switch (state) {
    case RunLockState::Held:
      return "";
    case RunLockState::HeldElsewhere:
      return "Another converter or upgrader run is working in this directory.";
    case RunLockState::Unavailable:
      break;
  }
  return "This file system cannot lock the game directory: make sure no other converter or upgrader run works in it.";
}

bool reportRunLock(const RunLock& lock, int errorFd) {
  std::string line(runLockNotice(lock.state()));
  if (!line.empty()) {
    line += "\n";
    std::string_view rest = line;
    while (!rest.empty()) {
      const ssize_t n = ::write(errorFd, rest.data(), rest.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // standard error is gone: the exit status still tells
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  return lock.state() != RunLockState::HeldElsewhere;
}

}  // namespace quorvex
