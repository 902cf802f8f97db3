#include "reliability/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "testsupport/start_report.h"

namespace quorvex::reliability {

namespace {

ChildExit exitOf(int status) {
  if (WIFEXITED(status)) return ChildExit::exited(WEXITSTATUS(status));
  return ChildExit::signalled(WTERMSIG(status));
}

// What the child is told to do, every text made before the fork; each names its step for the
// report of a start that failed.
struct StartPlan {
  const char* program;
  const char* input;
  const char* directory;
  char* const* argv;  // the program's name and its arguments, ended by nullptr
  std::string openInput;
  std::string redirect = "dup2 of the standard streams";
  std::string chdirTo;
  std::string fileSizeLimit = "setrlimit of the file size";
  std::string setgroups = "setgroups";
  std::string setresgid;
  std::string setresuid;
  std::string exec;
};

// In the child, between fork and exec: only async-signal-safe calls. A step that fails is reported
// to the parent, and the child ends with a status no program under test gives.
[[noreturn]] void startChild(const StartPlan& plan, const ChildOptions& options, const testsupport::StartReport& report,
                             int output, int errors) {
  constexpr int kCannotStart = 126;
  const int in = ::open(plan.input, O_RDONLY | O_CLOEXEC);  // dup2 gives the program its own copy
  if (in < 0) report.fail(plan.openInput.c_str(), kCannotStart);
  if (::dup2(in, 0) < 0 || ::dup2(output, 1) < 0 || ::dup2(errors, 2) < 0) {
    report.fail(plan.redirect.c_str(), kCannotStart);
  }
  if (::chdir(plan.directory) != 0) report.fail(plan.chdirTo.c_str(), kCannotStart);
  if (options.fileSizeLimit) {
    // An ignored signal stays ignored across exec.
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) report.fail(plan.fileSizeLimit.c_str(), kCannotStart);
  }
  if (options.group) {
    if (::setgroups(0, nullptr) != 0) report.fail(plan.setgroups.c_str(), kCannotStart);
    if (::setresgid(*options.group, *options.group, *options.group) != 0) {
      report.fail(plan.setresgid.c_str(), kCannotStart);
    }
  }
  if (options.user && ::setresuid(*options.user, *options.user, *options.user) != 0) {
    report.fail(plan.setresuid.c_str(), kCannotStart);
  }
  ::execv(plan.program, plan.argv);
  report.fail(plan.exec.c_str(), kCannotStart);
}

// Reads what is there without waiting; false once the pipe is at its end (and then closes it).
bool readSome(int& fd, std::string& into) {
  if (fd < 0) return false;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    ::close(fd);
    fd = -1;
    return false;
  }
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const ChildExit& exit) {
  switch (exit.kind) {
    case ChildExit::Kind::Exited: return out << "exit status " << exit.value;
    case ChildExit::Kind::Signalled: return out << "signal " << exit.value;
    case ChildExit::Kind::TimedOut: break;
  }
  return out << "timed out";
}

ChildProcess::ChildProcess(const std::string& program, const ChildOptions& options) {
  // Every string the child needs is made before the fork.
  const std::string directory = options.workingDirectory.string();
  const std::string input = options.input.string();
  std::vector<std::string> words = {program};
  words.insert(words.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  StartPlan plan{
      .program = program.c_str(), .input = input.c_str(), .directory = directory.c_str(), .argv = argv.data()};
  plan.openInput = "open of the input " + input;
  plan.chdirTo = "chdir to " + directory;
  if (options.group) plan.setresgid = "setresgid to " + std::to_string(*options.group);
  if (options.user) plan.setresuid = "setresuid to " + std::to_string(*options.user);
  plan.exec = "exec of " + program;
  testsupport::StartReport report;
  int output[2];
  int errors[2];
  if (::pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  if (::pipe2(errors, O_CLOEXEC) != 0) {
    ::close(output[0]);
    ::close(output[1]);
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  }
  pid_ = ::fork();
  if (pid_ < 0) {
    const int error = errno;
    for (int fd : {output[0], output[1], errors[0], errors[1]}) ::close(fd);
    throw std::runtime_error(std::string("fork: ") + std::strerror(error));
  }
  if (pid_ == 0) startChild(plan, options, report, output[1], errors[1]);
  ::close(output[1]);
  ::close(errors[1]);
  outputFd_ = output[0];
  errorsFd_ = errors[0];
  ::fcntl(outputFd_, F_SETFL, O_NONBLOCK);
  ::fcntl(errorsFd_, F_SETFL, O_NONBLOCK);
  const std::string failure = report.await();
  if (!failure.empty()) {
    // Not a run of the program: the test gets the reason instead of an exit status to compare.
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    ::close(outputFd_);
    ::close(errorsFd_);
    throw std::runtime_error(failure);
  }
}

ChildProcess::~ChildProcess() {
  if (running()) {
    ::kill(pid_, SIGKILL);
    wait(10s);
  }
  if (outputFd_ >= 0) ::close(outputFd_);
  if (errorsFd_ >= 0) ::close(errorsFd_);
}

bool ChildProcess::drain() {
  const bool output = readSome(outputFd_, output_);
  const bool errors = readSome(errorsFd_, errors_);
  return output || errors;
}

bool ChildProcess::running() {
  drain();
  if (ended_) return false;
  int status = 0;
  const pid_t done = ::waitpid(pid_, &status, WNOHANG);
  if (done == pid_) {
    ended_ = exitOf(status);
    return false;
  }
  return done == 0;
}

void ChildProcess::signal(int signal) {
  if (!ended_) ::kill(pid_, signal);
}

void ChildProcess::closeOutput() {
  readSome(outputFd_, output_);
  if (outputFd_ >= 0) ::close(outputFd_);
  outputFd_ = -1;
}

ChildExit ChildProcess::wait(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (running()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
      ended_ = ChildExit{};
      break;
    }
    std::this_thread::sleep_for(1ms);
  }
  // The pipes reach their end once every copy of their writing end is closed.
  while (drain() && std::chrono::steady_clock::now() < deadline + 10s) std::this_thread::sleep_for(1ms);
  return ended_.value_or(ChildExit{});
}

}  // namespace quorvex::reliability
