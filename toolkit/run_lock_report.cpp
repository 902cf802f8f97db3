// What each state of the run lock tells the operator, the same on both hosts.
#include "toolkit/run_lock.h"

#include <string>

#include "toolkit/standard_streams.h"

namespace quorvex {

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
  const std::string_view line = runLockNotice(lock.state());
  // Standard error may be gone: the exit status still tells.
  if (!line.empty()) writeStandardStream(errorFd, std::string(line) + "\n");
  return lock.state() != RunLockState::HeldElsewhere;
}

}  // namespace quorvex
