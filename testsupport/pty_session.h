// Runs a program the way an operator would: on a pseudo-terminal of its own, with keys and lines typed
// into it and its screen output collected; or, for scripted runs, with pipes for input and output.
//
// Nothing here waits without a limit: every wait has a timeout, and a child that outlives its session
// is killed.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::testsupport {

using namespace std::chrono_literals;

inline constexpr std::chrono::milliseconds kDefaultTimeout = 15s;

// How a child process ended.
struct ExitStatus {
  enum class Kind { Exited, Signalled, TimedOut };
  Kind kind = Kind::TimedOut;
  int value = 0;  // the exit code, or the signal number

  static ExitStatus exited(int code) { return {Kind::Exited, code}; }
  static ExitStatus signalled(int signo) { return {Kind::Signalled, signo}; }
  static ExitStatus timedOut() { return {Kind::TimedOut, 0}; }
  friend bool operator==(const ExitStatus&, const ExitStatus&) = default;
};
std::ostream& operator<<(std::ostream& out, const ExitStatus& status);

struct ProcessOptions {
  // The child's current directory; empty keeps the test's own.
  std::string workingDirectory;
  // "NAME=value" entries set on top of the inherited environment (or instead of it); a "NAME" entry
  // takes the variable away. A pseudo-terminal session has TERM=xterm and no NO_COLOR unless these
  // say otherwise.
  std::vector<std::string> environment;
  bool inheritEnvironment = true;
  // The terminal settings the child starts with; by default those of a fresh pseudo-terminal.
  std::optional<termios> terminal;
  // runPiped: once the input is written, the pipe stays open until the child ends, so that a child
  // that reads more waits instead of meeting the end of its input.
  bool keepInputOpen = false;
  // PtySession: the program's standard input is this file (a file of answers, a named pipe) instead of
  // the terminal, which stays its controlling terminal and its standard output and error, as after
  // `program < answers.txt` typed at a shell. Empty: the terminal.
  std::string standardInput;
};

class PtySession {
 public:
  // Starts `program` with `args` (not counting argv[0]) on a new pseudo-terminal of 80 by 24.
  // Throws std::runtime_error when the terminal or the process cannot be made, or the program cannot
  // be started ("exec of PROGRAM failed: No such file or directory").
  PtySession(const std::string& program, const std::vector<std::string>& args, const ProcessOptions& options = {});
  // Kills a child that is still running.
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  pid_t pid() const { return pid_; }

  // Types bytes into the terminal as they are.
  void send(std::string_view bytes);
  // Waits until the program reads a key (the terminal has left line mode), types `bytes` as one key
  // press and then pauses long enough for the program to take it as a key of its own.
  void sendKey(std::string_view bytes);
  // Types a line and Enter. Waits first until the terminal is in line mode, so the typing is echoed.
  void sendLine(std::string_view line);
  // Types Ctrl-C (the terminal's interrupt character).
  void interrupt();

  // Whether the program still runs; takes in whatever it has written by now, without waiting, so that
  // a test that watches something else meanwhile never leaves it blocked on a full terminal. Once it
  // has ended, its output is collected to the last byte, as waitForExit does.
  bool running();

  // Waits until `text` shows in the output after the previous match; true when it did before the
  // timeout. A match moves the search start behind it.
  bool waitForOutput(std::string_view text, std::chrono::milliseconds timeout = kDefaultTimeout);
  // Everything the program wrote so far, exactly as the terminal received it (with the terminal's
  // "\r\n" for each line end).
  const std::string& output() const { return output_; }

  // Waits for the program to end, collecting its output to the last byte; a program that does not end
  // in time is killed and reported as timed out.
  ExitStatus waitForExit(std::chrono::milliseconds timeout = kDefaultTimeout);

  // The terminal's current settings, as the program sees them; also after it has ended.
  termios terminalSettings() const;
  // Waits until the terminal is in non-canonical mode (a key read) or in canonical mode (a line read or
  // no read at all); true when it got there in time.
  bool waitForKeyMode(std::chrono::milliseconds timeout = kDefaultTimeout);
  bool waitForLineMode(std::chrono::milliseconds timeout = kDefaultTimeout);

 private:
  // Reads whatever output is ready within `wait`; false when nothing came.
  bool pump(std::chrono::milliseconds wait);
  bool waitForMode(bool canonical, std::chrono::milliseconds timeout);
  void drainAfterExit();

  int master_ = -1;
  int slave_ = -1;  // kept open so the settings can be read and no output is lost after the child ends
  pid_t pid_ = -1;
  std::optional<ExitStatus> ended_;
  std::string output_;
  std::size_t searchFrom_ = 0;
};

// The outcome of a run with pipes.
struct PipedRun {
  std::string output;  // standard output
  std::string errors;  // standard error
  ExitStatus status;
};

// Runs `program` with `input` as its standard input (a pipe, closed after the input) and pipes for
// its standard output and error. Throws std::runtime_error when it cannot be started, as PtySession.
PipedRun runPiped(const std::string& program, const std::vector<std::string>& args, std::string_view input,
                  const ProcessOptions& options = {}, std::chrono::milliseconds timeout = kDefaultTimeout);

// Text with each "\r\n" turned into "\n", for comparing terminal output with a plain transcript.
std::string unixLineEnds(std::string_view text);

// The settings a new pseudo-terminal starts with.
termios freshTerminalSettings();

// Two sets of terminal settings that agree in every flag and special character.
bool sameTerminalSettings(const termios& a, const termios& b);

}  // namespace quorvex::testsupport
