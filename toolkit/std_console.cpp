#include "toolkit/std_console.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "toolkit/error_numbers.h"
#include "toolkit/fatal_stop.h"
#include "toolkit/interrupted_run.h"

namespace quorvex {

namespace {

constexpr std::string_view kColourReset = "\x1b[39m";
constexpr std::string_view kClearScreen = "\x1b[H\x1b[2J";
constexpr std::string_view kWriteWhere = "write of console output";
constexpr std::string_view kReadWhere = "read from the console";

// Bytes that arrive within this time after the first byte of a key belong to the same key press (an
// escape sequence or a multi-byte character); a person does not type two keys this fast.
constexpr int kKeyBurstMillis = 40;

// What the signal handlers need to put the terminal back and to take it again. There is one console
// per process; these are set before the handlers are installed and cleared after they are removed.
int gSignalInputFd = -1;
int gSignalOutputFd = -1;
bool gSignalRestoreTerminal = false;
bool gSignalResetColour = false;
termios gSignalSavedTermios{};
// The terminal mode of the read in progress, when it is not the saved one: set before the flag is
// raised, and the flag lowered before the saved settings come back, so that a handler never puts a
// read's mode on a terminal that no read is using.
volatile std::sig_atomic_t gSignalReadModeActive = 0;
termios gSignalReadMode{};
// The SGR code of the current colour (0 before any), and whether a stop has reset it.
volatile std::sig_atomic_t gSignalColourCode = 0;
volatile std::sig_atomic_t gSignalColourWasReset = 0;

void writeFromHandler(const char* bytes, std::size_t size) {
  if (write(gSignalOutputFd, bytes, size) < 0) {
    // Nothing more can be done from a signal handler.
  }
}

// Only async-signal-safe calls in the handlers and what they call: tcsetattr, write, unlink,
// sigaction, sigprocmask, raise and _exit.
void putTerminalBack() {
  if (gSignalRestoreTerminal) tcsetattr(gSignalInputFd, TCSANOW, &gSignalSavedTermios);
  if (gSignalResetColour) writeFromHandler(kColourReset.data(), kColourReset.size());
}

// After a stop: the read in progress gets its mode back, and the text its colour.
void takeTerminalAgain() {
  if (gSignalRestoreTerminal && gSignalReadModeActive) tcsetattr(gSignalInputFd, TCSANOW, &gSignalReadMode);
  if (gSignalColourWasReset) {
    gSignalColourWasReset = 0;
    const int code = gSignalColourCode;
    if (code >= 10 && code <= 99) {
      const char sgr[] = {'\x1b', '[', static_cast<char>('0' + code / 10), static_cast<char>('0' + code % 10), 'm'};
      writeFromHandler(sgr, sizeof sgr);
    }
  }
}

// The run's temporary files go with it, unless its commit has started, and one line tells what the
// interrupt left: on standard error where standard output is gone.
extern "C" void restoreTerminalAndExit(int signo) {
  interrupted_run::eraseFilesFromHandler();
  const std::string_view line = interrupted_run::lineFromHandler();
  if (!line.empty() && (gSignalOutputFd < 0 || write(gSignalOutputFd, line.data(), line.size()) < 0)) {
    if (write(2, line.data(), line.size()) < 0) {
      // Nothing more can be done from a signal handler.
    }
  }
  putTerminalBack();
  _exit(128 + signo);
}

// Ctrl-Z: the terminal is given back as it was found, and the process stops as it would without a
// handler. Once it is continued (or when the system drops the stop, as for a process group without a
// shell to continue it), it takes the terminal again.
extern "C" void restoreTerminalAndStop(int signo) {
  const int savedErrno = errno;
  putTerminalBack();
  if (gSignalResetColour) gSignalColourWasReset = 1;
  struct sigaction stopping {};
  stopping.sa_handler = SIG_DFL;
  sigemptyset(&stopping.sa_mask);
  struct sigaction own {};
  sigaction(signo, &stopping, &own);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, signo);
  sigset_t mask;
  sigprocmask(SIG_UNBLOCK, &stop, &mask);
  raise(signo);  // the process stops here
  sigprocmask(SIG_SETMASK, &mask, nullptr);
  sigaction(signo, &own, nullptr);
  takeTerminalAgain();
  errno = savedErrno;
}

// Continued after a stop that no handler saw (SIGSTOP, a background read), or after the one above.
extern "C" void takeTerminalAgainAfterStop(int) {
  const int savedErrno = errno;
  takeTerminalAgain();
  errno = savedErrno;
}

struct HandledSignal {
  int signo;
  void (*handler)(int);
  int flags;
};

// The signals that end the run, each ending it with 128 plus its number, and those of a stop. The
// handlers of a stop return, so an interrupted call is restarted.
constexpr HandledSignal kHandledSignals[] = {
    {SIGINT, restoreTerminalAndExit, 0},
    {SIGTERM, restoreTerminalAndExit, 0},
    {SIGHUP, restoreTerminalAndExit, 0},
    {SIGQUIT, restoreTerminalAndExit, 0},
    {SIGTSTP, restoreTerminalAndStop, SA_RESTART},
    {SIGCONT, takeTerminalAgainAfterStop, SA_RESTART},
};
constexpr int kHandledSignalCount = sizeof(kHandledSignals) / sizeof(kHandledSignals[0]);

// Marks a terminal mode of a read as in effect (or none), for the handlers of a stop.
void beginReadMode(const termios& mode) {
  gSignalReadMode = mode;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  gSignalReadModeActive = 1;
}
void endReadMode() { gSignalReadModeActive = 0; }

bool isTerminal(int fd) { return isatty(fd) == 1; }

void waitUntilReady(int fd, short events) {
  pollfd p{fd, events, 0};
  while (poll(&p, 1, -1) < 0 && errno == EINTR) {
  }
}

// One read(2) of at most `size` bytes: the count, 0 at end of input. Interrupted and would-block reads
// are retried. A terminal that has gone away (EIO) counts as end of input; any other failure is a fatal
// stop.
std::size_t readSome(int fd, char* buffer, std::size_t size) {
  for (;;) {
    ssize_t n = read(fd, buffer, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      waitUntilReady(fd, POLLIN);
      continue;
    }
    if (errno == EIO) return 0;
    fatalStop(kReadPastEnd, std::string(kReadWhere));
  }
}

}  // namespace

struct StdConsole::State {
  int inputFd;
  int outputFd;
  bool inputIsTerminal;
  bool outputIsTerminal;
  // Escape sequences go only to a terminal that takes them: TERM set, not empty and not "dumb".
  // NO_COLOR (set and not empty) leaves the clearing of the screen and takes the colours away.
  bool clearsScreen = false;
  bool writesColour = false;
  termios saved{};
  std::string pending;         // output not written yet
  bool outputBroken = false;   // a write failed: the rest of the output is dropped
  struct sigaction previousActions[kHandledSignalCount];
  bool installed[kHandledSignalCount] = {};
  struct sigaction previousPipeAction;

  // Reads to the next line feed or to end of input: the line without its line end, nothing when the
  // input ended before a single byte.
  std::optional<std::string> readRawLine();
  std::optional<Key> readTerminalKey();
  void setTerminal(const termios& settings) const {
    while (tcsetattr(inputFd, TCSANOW, &settings) < 0 && errno == EINTR) {
    }
  }
};

std::optional<std::string> StdConsole::State::readRawLine() {
  std::string line;
  bool readAny = false;
  if (inputIsTerminal) {
    // In line mode one read gives at most one line, so nothing of the next line is taken.
    char chunk[512];
    for (;;) {
      std::size_t n = readSome(inputFd, chunk, sizeof chunk);
      if (n == 0) break;
      readAny = true;
      line.append(chunk, n);
      if (line.back() == '\n') break;
    }
  } else {
    // Byte by byte, so that what follows the line stays in the pipe or file for whoever reads next.
    char byte;
    while (readSome(inputFd, &byte, 1) == 1) {
      readAny = true;
      if (byte == '\n') {
        line.push_back(byte);
        break;
      }
      line.push_back(byte);
    }
  }
  if (!readAny) return std::nullopt;
  if (!line.empty() && line.back() == '\n') line.pop_back();
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::optional<Key> StdConsole::State::readTerminalKey() {
  termios keyMode = saved;
  keyMode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  keyMode.c_cc[VMIN] = 1;
  keyMode.c_cc[VTIME] = 0;
  beginReadMode(keyMode);
  setTerminal(keyMode);
  struct Restore {
    const State& state;
    ~Restore() {
      endReadMode();
      state.setTerminal(state.saved);
    }
  } restore{*this};

  char first[16];
  std::size_t n = readSome(inputFd, first, sizeof first);
  if (n == 0) return std::nullopt;
  bool more = n > 1;
  // Swallow whatever else the same key press sent, so that nothing of it is left for the next read.
  for (;;) {
    pollfd p{inputFd, POLLIN, 0};
    int ready = poll(&p, 1, kKeyBurstMillis);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || !(p.revents & POLLIN)) break;
    char discard[64];
    if (readSome(inputFd, discard, sizeof discard) == 0) break;
    more = true;
  }
  if (more) return kOtherKey;
  return keyFromByte(static_cast<unsigned char>(first[0]));
}

StdConsole::StdConsole(int inputFd, int outputFd) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.inputFd = inputFd;
  s.outputFd = outputFd;
  s.outputIsTerminal = isTerminal(outputFd);
  s.inputIsTerminal = isTerminal(inputFd) && tcgetattr(inputFd, &s.saved) == 0;
  const char* term = std::getenv("TERM");
  const char* noColour = std::getenv("NO_COLOR");
  s.clearsScreen = s.outputIsTerminal && term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
  s.writesColour = s.clearsScreen && (noColour == nullptr || *noColour == '\0');

  gSignalInputFd = inputFd;
  gSignalOutputFd = outputFd;
  gSignalRestoreTerminal = s.inputIsTerminal;
  gSignalResetColour = s.writesColour;
  gSignalSavedTermios = s.saved;

  // A signal that was ignored when the program started stays ignored: a run under nohup survives the
  // hangup it was started to survive.
  for (int i = 0; i < kHandledSignalCount; ++i) {
    const HandledSignal& handled = kHandledSignals[i];
    sigaction(handled.signo, nullptr, &s.previousActions[i]);
    if (!(s.previousActions[i].sa_flags & SA_SIGINFO) && s.previousActions[i].sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = handled.handler;
    action.sa_flags = handled.flags;
    sigemptyset(&action.sa_mask);
    // No handler breaks into another, except that the continue of a stop comes through to the
    // handler that stopped.
    for (const HandledSignal& other : kHandledSignals) {
      if (other.signo != SIGCONT || handled.signo != SIGTSTP) sigaddset(&action.sa_mask, other.signo);
    }
    sigaction(handled.signo, &action, nullptr);
    s.installed[i] = true;
  }

  // A write to a pipe whose reader has gone fails with EPIPE and becomes a fatal stop like any other
  // failed console write, rather than killing the program unseen.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &s.previousPipeAction);
}

StdConsole::~StdConsole() {
  State& s = *state_;
  try {
    if (s.writesColour) s.pending.append(kColourReset);
    flush();
  } catch (...) {
    // A console that cannot be written to at the end has nothing left to tell.
  }
  if (s.inputIsTerminal) s.setTerminal(s.saved);
  for (int i = 0; i < kHandledSignalCount; ++i) {
    if (s.installed[i]) sigaction(kHandledSignals[i].signo, &s.previousActions[i], nullptr);
  }
  sigaction(SIGPIPE, &s.previousPipeAction, nullptr);
  gSignalRestoreTerminal = false;
  gSignalResetColour = false;
  endReadMode();
  gSignalColourCode = 0;
  gSignalColourWasReset = 0;
}

void StdConsole::flush() {
  State& s = *state_;
  if (s.outputBroken) {
    s.pending.clear();
    return;
  }
  std::size_t done = 0;
  while (done < s.pending.size()) {
    ssize_t n = ::write(s.outputFd, s.pending.data() + done, s.pending.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      waitUntilReady(s.outputFd, POLLOUT);
      continue;
    }
    s.outputBroken = true;
    s.pending.clear();
    fatalStop(kDiskWriteFailed, std::string(kWriteWhere));
  }
  s.pending.clear();
}

bool StdConsole::outputLost() const { return state_->outputBroken; }

void StdConsole::doSetColour(Colour colour) {
  State& s = *state_;
  if (!s.writesColour) return;
  gSignalColourCode = ansiForegroundCode(colour);
  s.pending.append("\x1b[" + std::to_string(ansiForegroundCode(colour)) + "m");
}

void StdConsole::doWrite(std::string_view text) {
  state_->pending.append(text);
  // What the run says is written out at once, on a terminal and to a pipe or a file alike: a long
  // conversion follows its open progress line, and if the run is stopped there, the screen or the
  // log must show the file that was in hand. A reader that has gone stops the run at that write,
  // before it touches the file.
  flush();
}

void StdConsole::doClearScreen() {
  if (state_->clearsScreen) state_->pending.append(kClearScreen);
}

std::optional<std::string> StdConsole::doReadLine() {
  State& s = *state_;
  flush();
  std::optional<std::string> raw;
  if (s.inputIsTerminal) {
    // The terminal's own line editing and echo do the showing.
    termios lineMode = s.saved;
    lineMode.c_lflag |= ICANON | ECHO;
    bool changed = lineMode.c_lflag != s.saved.c_lflag;
    if (changed) {
      beginReadMode(lineMode);
      s.setTerminal(lineMode);
    }
    struct Restore {
      const State& state;
      bool active;
      ~Restore() {
        if (!active) return;
        endReadMode();
        state.setTerminal(state.saved);
      }
    } restore{s, changed};
    raw = s.readRawLine();
  } else {
    raw = s.readRawLine();
  }
  if (!raw) return std::nullopt;
  std::string line = withoutControlCharacters(*raw);
  if (!s.inputIsTerminal) {
    // Show the answer as a terminal would have shown it typed.
    s.pending.append(line);
    s.pending.append("\n");
  }
  return line;
}

bool StdConsole::keyCameAsLine() const { return !state_->inputIsTerminal; }

std::optional<Key> StdConsole::doReadKey() {
  State& s = *state_;
  flush();
  if (s.inputIsTerminal) return s.readTerminalKey();
  auto line = s.readRawLine();
  if (!line) return std::nullopt;
  return keyFromLine(*line);
}

ConsoleSignalsHeldBack::ConsoleSignalsHeldBack() {
  sigset_t held;
  sigemptyset(&held);
  for (const HandledSignal& handled : kHandledSignals) sigaddset(&held, handled.signo);
  pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

ConsoleSignalsHeldBack::~ConsoleSignalsHeldBack() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace quorvex
