// How a child between fork and exec tells its parent why its program could not be started: the step
// that failed and its errno go through a pipe that the exec closes, so that the parent reads either
// that report or the end of the pipe, which means the program started.
#pragma once

#include <chrono>
#include <string>

namespace quorvex::testsupport {

class StartReport {
 public:
  // Throws std::runtime_error when the pipe cannot be made.
  StartReport();
  ~StartReport();
  StartReport(const StartReport&) = delete;
  StartReport& operator=(const StartReport&) = delete;

  // In the child: reports `step` (a text made before the fork, such as "chdir to /game") with the
  // current errno, and ends the child with `status`. Only async-signal-safe calls, no allocation.
  [[noreturn]] void fail(const char* step, int status) const noexcept;

  // In the parent, after the fork: waits until the child has started its program, and gives "" then,
  // or "<step> failed: <the errno's text>". A child that neither starts nor reports within `timeout`
  // gives a text that says so.
  std::string await(std::chrono::milliseconds timeout = std::chrono::seconds(30));

 private:
  int read_ = -1;
  int write_ = -1;
};

}  // namespace quorvex::testsupport
