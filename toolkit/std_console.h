// The console of a real run: standard output and standard input.
//
// Colours and screen clearing are written only when standard output is a terminal that takes them
// (TERM set, not empty and not "dumb"); NO_COLOR, set and not empty, keeps the clearing and drops the
// colours. From a terminal, a
// line is read in the terminal's own line mode and a key without echo in non-canonical mode (a key
// that sends several bytes counts once, and nothing of it is left behind); the terminal's settings and
// colour are restored on every way out, signals included. From a pipe or a file, one answer is one
// line, and a line read is echoed so that the output reads like the screen. Output is written as
// each piece of it comes, to a terminal, a pipe or a file alike, so that a run stopped in the middle
// of a line has shown that line; a write that fails is a fatal stop, and the rest of the output is
// dropped.
#pragma once

#include <memory>
#include <string>

#ifndef _WIN32
#include <signal.h>
#endif

#include "toolkit/console.h"

namespace quorvex {

class StdConsole final : public Console {
 public:
  StdConsole(int inputFd = 0, int outputFd = 1);
  ~StdConsole() override;
  StdConsole(const StdConsole&) = delete;
  StdConsole& operator=(const StdConsole&) = delete;

  // Writes what is buffered; a failed write is a fatal stop.
  void flush();
  bool outputLost() const override;
  bool keyCameAsLine() const override;

 protected:
  void doSetColour(Colour colour) override;
  void doWrite(std::string_view text) override;
  void doClearScreen() override;
  std::optional<std::string> doReadLine() override;
  std::optional<Key> doReadKey() override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Keeps the signals that the console handles (those that end or stop the run) from the threads
// started while it lives, which take this thread's signal mask: those signals stay with the run's
// own thread, whose handlers restore the console, and every other signal comes to a thread of the
// program's own as to the run's thread. At its end this thread's mask is as it was.
//
// It holds them back from this thread too while it lives: a signal that comes meanwhile is taken at
// its end. So a file made, renamed or erased and what the interrupt handler knows of it change as one
// (the handler never finds a file the run made and has not told it of), and so do the commit's record
// and what the handler says of it. On Windows, whose console events come on a thread of their own,
// the handler waits for its end instead, and from there holds the run's thread at the next one.
class ConsoleSignalsHeldBack {
 public:
  ConsoleSignalsHeldBack();
  ~ConsoleSignalsHeldBack();
  ConsoleSignalsHeldBack(const ConsoleSignalsHeldBack&) = delete;
  ConsoleSignalsHeldBack& operator=(const ConsoleSignalsHeldBack&) = delete;

#ifndef _WIN32
 private:
  sigset_t previous_;  // this thread's mask before
#endif
};

}  // namespace quorvex
