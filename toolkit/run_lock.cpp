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

}  // namespace quorvex
