/*
 * Runs a program for a test in one of two ways: on a pseudo-terminal that lives as long as a
 * PtySession, or to its end over three pipes with runPiped. Both prepare the arguments before
 * fork, let execChild start the program and learn from a StartReport whether that worked. A
 * session has no thread of its own: output reaches output_ only through pump, so the waiting and
 * sending methods call it while they wait. Whichever method reaps the child stores its status in
 * ended_, and from then on the pid must not be waited for or signalled.
 */
#include "testsupport/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <tuple>

#include "testsupport/start_report.h"

extern char** environ;

namespace quorvex::testsupport {

namespace {

using Clock = std::chrono::steady_clock;

// After a key is typed, the program gets this long to take it before anything else is typed, so that
// two keys never arrive together and look like one multi-byte key.
constexpr std::chrono::milliseconds kKeyGap = 200ms;

// The message is taken from errno, so nothing that may change errno should run between the failed
// call and this one.
[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

int millisLeft(Clock::time_point deadline) {
  // A deadline that has passed gives 0 and not a negative number, because poll takes a negative
  // timeout as no limit at all.
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// argv and envp for exec, built before fork so that the child only calls async-signal-safe functions.
struct ExecArguments {
  // argv and envp hold pointers into these strings, so the strings must stay alive and unmoved
  // until exec.
  std::vector<std::string> argStrings;
  std::vector<std::string> envStrings;
  std::vector<char*> argv;
  std::vector<char*> envp;
  // The steps of the start, named for the report of one that failed.
  std::string chdirStep;
  std::string inputStep;
  std::string execStep;

  ExecArguments(const std::string& program, const std::vector<std::string>& args, const ProcessOptions& options) {
    argStrings.push_back(program);
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    if (options.inheritEnvironment) {
      for (char** e = environ; *e; ++e) {
        std::string_view entry(*e);
        std::string_view name = entry.substr(0, entry.find('='));
        bool overridden = false;
        // An inherited variable is dropped when an option names it, with or without a value: both
        // "TERM=xterm" and a bare "TERM" have the name TERM. That way a name never reaches the
        // child twice, once inherited and once from the options.
        for (const auto& own : options.environment)
          if (std::string_view(own).substr(0, own.find('=')) == name) overridden = true;
        if (!overridden) envStrings.emplace_back(entry);
      }
    }
    // An entry without "=" only takes its variable away.
    for (const auto& own : options.environment) {
      if (own.find('=') != std::string::npos) envStrings.push_back(own);
    }
    // Pointers are taken only now that both string lists are complete; a later push_back could
    // move the strings and leave the pointers dangling. The null at the end of each list is what
    // execve stops at.
    for (auto& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    // These texts are put together here because joining strings allocates memory, which the child
    // must not do between fork and exec.
    chdirStep = "chdir to " + options.workingDirectory;
    inputStep = "open of the input " + options.standardInput;
    execStep = "exec of " + program;
  }
};

// In the child, between fork and exec: a clean signal state, the working directory, the program. A
// step that fails is reported to the parent.
[[noreturn]] void execChild(const ExecArguments& exec, const ProcessOptions& options, const StartReport& report) {
  // Ignored signals and the blocked mask survive exec. Without this a test run that ignores
  // SIGINT, for instance, would start programs that cannot be interrupted.
  for (int signo : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGCHLD}) signal(signo, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // The directory changes before exec, so a relative program path is looked up from the new
  // directory and not from the test's own.
  if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0) {
    report.fail(exec.chdirStep.c_str(), 126);
  }
  // execve does not search PATH, and it returns only when it has failed, so the report below needs
  // no condition.
  execve(exec.argv[0], exec.argv.data(), exec.envp.data());
  report.fail(exec.execStep.c_str(), 127);
}

// A child that could not start its program: reaped, and its reason thrown.
[[noreturn]] void failedStart(pid_t pid, const std::string& reason) {
  // The kill makes sure that the wait below ends even if the child has not exited yet; the wait
  // then leaves no zombie behind.
  kill(pid, SIGKILL);
  int raw;
  while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
  }
  throw std::runtime_error(reason);
}

ExitStatus statusFrom(int raw) {
  // The waits here do not ask for stopped children, so a status that is not an exit means death by
  // a signal.
  if (WIFEXITED(raw)) return ExitStatus::exited(WEXITSTATUS(raw));
  return ExitStatus::signalled(WTERMSIG(raw));
}

void setNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }
void setCloseOnExec(int fd) { fcntl(fd, F_SETFD, FD_CLOEXEC); }

}  // namespace

std::ostream& operator<<(std::ostream& out, const ExitStatus& status) {
  switch (status.kind) {
    case ExitStatus::Kind::Exited:
      return out << "exited with " << status.value;
    case ExitStatus::Kind::Signalled:
      return out << "killed by signal " << status.value;
    case ExitStatus::Kind::TimedOut:
      return out << "timed out";
  }
  return out;
}

namespace {

// A pseudo-terminal of the test's own is a terminal that takes colours, whatever the test itself runs
// under (CI often has no TERM, a user may have NO_COLOR): a test that wants another says so.
ProcessOptions asTerminal(ProcessOptions options) {
  // A bare name counts as well: a test that lists "TERM" to take the variable away does not get
  // the default put back.
  auto names = [&](std::string_view name) {
    return std::any_of(options.environment.begin(), options.environment.end(), [&](const std::string& own) {
      return std::string_view(own).substr(0, own.find('=')) == name;
    });
  };
  if (!names("TERM")) options.environment.push_back("TERM=xterm");
  // An entry without "=" removes the variable, so this takes an inherited NO_COLOR away.
  if (!names("NO_COLOR")) options.environment.push_back("NO_COLOR");
  return options;
}

}  // namespace

PtySession::PtySession(const std::string& program, const std::vector<std::string>& args,
                       const ProcessOptions& givenOptions) {
  const ProcessOptions options = asTerminal(givenOptions);
  ExecArguments exec(program, args, options);
  StartReport report;
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 80;
  termios initial{};
  if (options.terminal) initial = *options.terminal;
  if (openpty(&master_, &slave_, nullptr, options.terminal ? &initial : nullptr, &size) != 0) fail("openpty");
  // Neither end may leak into a program started later. The child's own copies on 0, 1 and 2 are
  // made by login_tty and do not carry the flag.
  setCloseOnExec(master_);
  setCloseOnExec(slave_);
  pid_ = fork();
  if (pid_ < 0) {
    // close may change errno, and fail has to report the reason of the fork.
    int saved = errno;
    close(master_);
    close(slave_);
    errno = saved;
    fail("fork");
  }
  if (pid_ == 0) {
    close(master_);
    // This starts a new session with the slave as its controlling terminal and as descriptors 0, 1
    // and 2. It is what lets the interrupt character reach the child as a signal.
    if (login_tty(slave_) != 0) report.fail("login_tty", 125);
    // Only descriptor 0 is replaced. Output and errors still go to the terminal, which also stays
    // the controlling one.
    if (!options.standardInput.empty()) {
      const int input = open(options.standardInput.c_str(), O_RDONLY);
      if (input < 0 || dup2(input, 0) < 0) report.fail(exec.inputStep.c_str(), 125);
      close(input);
    }
    execChild(exec, options, report);
  }
  // pump reads until nothing is left, and send must be able to turn to reading when the terminal
  // is full; both rely on calls that return instead of blocking.
  setNonBlocking(master_);
  const std::string failure = report.await();
  if (!failure.empty()) {
    // No destructor runs for a constructor that throws.
    close(master_);
    close(slave_);
    failedStart(pid_, failure);
  }
}

PtySession::~PtySession() {
  // Once the child has been reaped its pid may belong to another process, so only a child without
  // a recorded status is killed.
  if (!ended_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    int raw;
    while (waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
    }
  }
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
}

// Waits at most `wait` for the first bytes, then takes all that is there without waiting again.
// True means that output_ has grown.
bool PtySession::pump(std::chrono::milliseconds wait) {
  pollfd p{master_, POLLIN, 0};
  int ready = poll(&p, 1, static_cast<int>(wait.count()));
  if (ready <= 0) return false;
  bool got = false;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
      output_.append(buffer, static_cast<std::size_t>(n));
      got = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;  // EAGAIN: all that is there has been read
  }
  return got;
}

void PtySession::drainAfterExit() {
  // The child's last bytes may still be on their way through the terminal.
  while (pump(100ms)) {
  }
}

// Writes all the bytes, under one deadline for the whole call. When the terminal takes no more, it
// reads output between attempts: a program blocked on writing its output would never come to read
// its input.
void PtySession::send(std::string_view bytes) {
  auto deadline = Clock::now() + kDefaultTimeout;
  while (!bytes.empty()) {
    ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) fail("write to the terminal");
    if (Clock::now() >= deadline) throw std::runtime_error("the program takes no more input");
    pump(10ms);  // the program may be waiting for its output to be read
  }
}

void PtySession::sendKey(std::string_view bytes) {
  if (!waitForKeyMode()) throw std::runtime_error("the program does not wait for a key");
  send(bytes);
  // The gap is spent pumping and not asleep, so the program can write its answer to the key
  // meanwhile.
  auto until = Clock::now() + kKeyGap;
  while (Clock::now() < until) pump(std::chrono::milliseconds(millisLeft(until)));
}

void PtySession::sendLine(std::string_view line) {
  if (!waitForLineMode()) throw std::runtime_error("the terminal is not in line mode");
  // The Enter key sends a carriage return; a terminal in its usual line mode turns it into the
  // newline that the program reads.
  send(std::string(line) + "\r");
}

// Not a mere query: it reaps a child that has ended, records its status and collects its last
// output. While the child runs, each call also takes the output that is waiting.
bool PtySession::running() {
  if (ended_) return false;
  int raw;
  if (waitpid(pid_, &raw, WNOHANG) == pid_) {
    ended_ = statusFrom(raw);
    drainAfterExit();
    return false;
  }
  pump(0ms);
  return true;
}

// The character is read from the current settings, as the program may have changed it. The
// terminal turns it into SIGINT only while its signal characters are on; otherwise the program
// reads it as a plain key.
void PtySession::interrupt() { send(std::string(1, static_cast<char>(terminalSettings().c_cc[VINTR]))); }

bool PtySession::waitForOutput(std::string_view text, std::chrono::milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  for (;;) {
    auto at = output_.find(text, searchFrom_);
    if (at != std::string::npos) {
      // The next search starts behind this match, so each wait finds new text. With "a> b>" in
      // output_, a first wait for ">" matches at 1 and a second at 4. A wait that fails leaves the
      // start where it was.
      searchFrom_ = at + text.size();
      return true;
    }
    // The search comes before this check, and the branch that reaps the child drains the terminal
    // and goes round again. Text written just before the exit is therefore still found.
    if (ended_ || Clock::now() >= deadline) return false;
    int raw;
    if (waitpid(pid_, &raw, WNOHANG) == pid_) {
      ended_ = statusFrom(raw);
      drainAfterExit();
      continue;
    }
    // Each pause is at most 50 ms, because the session holds the slave open itself and the child's
    // end does not wake the poll.
    pump(std::chrono::milliseconds(std::min(millisLeft(deadline), 50)));
  }
}

// A second call returns the recorded status at once. At the deadline the child is killed and
// reaped, but reported as timed out and not as killed by signal 9. In both cases the remaining
// output is collected before returning.
ExitStatus PtySession::waitForExit(std::chrono::milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  while (!ended_) {
    int raw;
    pid_t got = waitpid(pid_, &raw, WNOHANG);
    if (got == pid_) {
      ended_ = statusFrom(raw);
    } else if (Clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      while (waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
      }
      ended_ = ExitStatus::timedOut();
    } else {
      pump(20ms);
      continue;
    }
    drainAfterExit();
  }
  return *ended_;
}

termios PtySession::terminalSettings() const {
  termios settings{};
  // The session's own slave descriptor shows the settings that the program has made on the same
  // terminal, and it still works after the program has ended.
  if (tcgetattr(slave_, &settings) != 0) fail("tcgetattr");
  return settings;
}

bool PtySession::waitForMode(bool canonical, std::chrono::milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  for (;;) {
    // Changes of mode send no notice, so the settings are looked at again after each short pump.
    // The look comes before the deadline check, so a zero timeout still gives one answer.
    bool isCanonical = (terminalSettings().c_lflag & ICANON) != 0;
    if (isCanonical == canonical) return true;
    if (Clock::now() >= deadline) return false;
    pump(5ms);
  }
}

bool PtySession::waitForKeyMode(std::chrono::milliseconds timeout) { return waitForMode(false, timeout); }
bool PtySession::waitForLineMode(std::chrono::milliseconds timeout) { return waitForMode(true, timeout); }

// One loop feeds the input and empties both outputs by turns, so neither side can block the other
// on a full pipe. Once both outputs have ended, the child is waited for under the same deadline.
PipedRun runPiped(const std::string& program, const std::vector<std::string>& args, std::string_view input,
                  const ProcessOptions& options, std::chrono::milliseconds timeout) {
  ExecArguments exec(program, args, options);
  StartReport report;
  int in[2], out[2], err[2];
  // Close on exec matters for the input most: a child that kept a copy of its write end would
  // never meet the end of its own input. The copies that dup2 makes on 0, 1 and 2 stay open.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) fail("pipe");
  pid_t pid = fork();
  if (pid < 0) fail("fork");
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    execChild(exec, options, report);
  }
  // The parent must give up the child's ends, or the output pipes would never report their end
  // while the parent itself held them open for writing.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  const std::string failure = report.await();
  if (!failure.empty()) {
    for (int fd : {in[1], out[0], err[0]}) close(fd);
    failedStart(pid, failure);
  }
  for (int fd : {in[1], out[0], err[0]}) setNonBlocking(fd);

  // The child may stop reading early; its closed input must not kill the test.
  struct sigaction ignore {}, previous{};
  ignore.sa_handler = SIG_IGN;
  // The setting holds for the whole process, so the previous one is put back after the loop. While
  // it is in force, a write to a closed pipe fails with an error that ends the feeding.
  sigaction(SIGPIPE, &ignore, &previous);

  PipedRun run;
  int inFd = in[1];
  int heldInput = -1;  // the input pipe, kept open with nothing more to write
  // With nothing to write the pipe is settled before the loop: closed, so that the child meets the
  // end at once, or held open if the options ask for it.
  if (input.empty()) {
    if (options.keepInputOpen) {
      heldInput = inFd;
    } else {
      close(inFd);
    }
    inFd = -1;
  }
  int outFd = out[0], errFd = err[0];
  auto deadline = Clock::now() + timeout;
  bool timedOut = false;
  while (outFd >= 0 || errFd >= 0) {
    if (Clock::now() >= deadline) {
      timedOut = true;
      break;
    }
    // poll skips entries with a negative descriptor and leaves their revents 0, so streams already
    // closed need no special case.
    pollfd fds[3] = {{inFd, POLLOUT, 0}, {outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    if (poll(fds, 3, std::min(millisLeft(deadline), 100)) < 0 && errno != EINTR) fail("poll");
    if (inFd >= 0 && fds[0].revents) {
      ssize_t n = write(inFd, input.data(), input.size());
      if (n > 0) input.remove_prefix(static_cast<std::size_t>(n));
      // A partial write keeps the rest for the next turn: if 65536 of 100000 bytes are taken,
      // 34464 remain. A full pipe or an interrupted call is tried again; any other error means
      // that the child takes no more.
      if (input.empty() || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        if (options.keepInputOpen && input.empty()) {
          heldInput = inFd;
        } else {
          close(inFd);
        }
        inFd = -1;
      }
    }
    // Any event leads to a read, a hangup too, so bytes left in the pipe are taken before a read
    // of 0 closes it. One read per turn serves both streams evenly.
    for (auto [index, fd, text] : {std::tuple{1, &outFd, &run.output}, std::tuple{2, &errFd, &run.errors}}) {
      if (*fd < 0 || !fds[index].revents) continue;
      char buffer[4096];
      ssize_t n = read(*fd, buffer, sizeof buffer);
      if (n > 0) {
        text->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        close(*fd);
        *fd = -1;
      }
    }
  }
  // After a timeout some of these are still open; after a normal end only the input can be.
  for (int fd : {inFd, outFd, errFd})
    if (fd >= 0) close(fd);
  sigaction(SIGPIPE, &previous, nullptr);

  int raw = 0;
  // A child can close its outputs and go on running, so the end of the pipes is no proof of its
  // exit.
  while (!timedOut) {
    pid_t got = waitpid(pid, &raw, WNOHANG);
    if (got == pid) break;
    if (got < 0 && errno != EINTR) fail("waitpid");
    if (Clock::now() >= deadline) timedOut = true;
    else std::this_thread::sleep_for(5ms);
  }
  if (timedOut) {
    kill(pid, SIGKILL);
    while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
    run.status = ExitStatus::timedOut();
  } else {
    run.status = statusFrom(raw);
  }
  // Held until the child has been reaped, so that it never meets the end of its input while it
  // runs.
  if (heldInput >= 0) close(heldInput);
  return run;
}

std::string unixLineEnds(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a "\r" directly before "\n" is dropped: "a\r\r\nb" becomes "a\r\nb", and a lone "\r"
    // stays.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    result.push_back(text[i]);
  }
  return result;
}

termios freshTerminalSettings() {
  int master, slave;
  // With no settings passed, the new terminal carries the system's defaults, which are read before
  // both ends are closed.
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) fail("openpty");
  termios settings{};
  int got = tcgetattr(slave, &settings);
  close(master);
  close(slave);
  if (got != 0) fail("tcgetattr");
  return settings;
}

bool sameTerminalSettings(const termios& a, const termios& b) {
  // Compared field by field, since the bytes of the whole structure may include padding that
  // differs between equal settings.
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b);
}

}  // namespace quorvex::testsupport
