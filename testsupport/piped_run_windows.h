// Runs a built program on the Windows host (under Wine in the tests) with pipes for its standard
// input, output and error: at once with runPiped, as on POSIX, or step by step with ChildRun, for a
// test that answers a run as it goes, starts another beside it, or ends it as a power cut would.
//
// Nothing here waits without a limit: every wait has a timeout, and a child that outlives its run is
// ended.
#pragma once

#ifndef _WIN32
#error "testsupport/piped_run_windows.h belongs to the Windows host; POSIX has testsupport/pty_session.h"
#endif

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::testsupport {

using namespace std::chrono_literals;

inline constexpr std::chrono::milliseconds kDefaultTimeout = 15s;

// How a child process ended. Windows has no signals: a process ended from outside has the exit
// code that its ender gave it.
struct ExitStatus {
  enum class Kind { Exited, TimedOut };
  Kind kind = Kind::TimedOut;
  int value = 0;  // the exit code

  static ExitStatus exited(int code) { return {Kind::Exited, code}; }
  static ExitStatus timedOut() { return {Kind::TimedOut, 0}; }
  friend bool operator==(const ExitStatus&, const ExitStatus&) = default;
};
std::ostream& operator<<(std::ostream& out, const ExitStatus& status);

struct ProcessOptions {
  // The child's current directory; empty keeps the test's own.
  std::string workingDirectory;
  // "NAME=value" entries set on top of the inherited environment (or instead of it); a "NAME" entry
  // takes the variable away.
  std::vector<std::string> environment;
  bool inheritEnvironment = true;
  // runPiped: once the input is written, the pipe stays open until the child ends, so that a child
  // that reads more waits instead of meeting the end of its input.
  bool keepInputOpen = false;
};

// A started child with its three pipes. Its output and errors are collected as they come.
class ChildRun {
 public:
  // Throws std::runtime_error when the child cannot be started ("start of PROGRAM failed: ...").
  ChildRun(const std::string& program, const std::vector<std::string>& args, const ProcessOptions& options = {});
  // Ends a child that is still running.
  ~ChildRun();
  ChildRun(const ChildRun&) = delete;
  ChildRun& operator=(const ChildRun&) = delete;

  // Writes to the child's standard input; false when it takes no more (it has ended, or closed it).
  bool send(std::string_view bytes);
  // Closes the child's standard input: its next read meets the end.
  void closeInput();
  bool running() const;
  // Ends the child at once, as TerminateProcess does, with `code` as its exit code.
  void terminate(unsigned code);
  // Waits for the end and for the last byte of its output; a child that does not end in time is
  // ended and reported as timed out.
  ExitStatus wait(std::chrono::milliseconds timeout = kDefaultTimeout);

  // What the child wrote so far (complete once wait has returned).
  std::string output() const;
  std::string errors() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The outcome of a run with pipes.
struct PipedRun {
  std::string output;  // standard output
  std::string errors;  // standard error
  ExitStatus status;
};

// Runs `program` with `input` as its standard input (a pipe, closed after the input) and pipes for
// its standard output and error. Throws std::runtime_error when it cannot be started.
PipedRun runPiped(const std::string& program, const std::vector<std::string>& args, std::string_view input,
                  const ProcessOptions& options = {}, std::chrono::milliseconds timeout = kDefaultTimeout);

// Text with each "\r\n" turned into "\n", for comparing output with a plain transcript.
std::string unixLineEnds(std::string_view text);

}  // namespace quorvex::testsupport
