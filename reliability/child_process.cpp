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

namespace quorvex::reliability {

namespace {

ChildExit exitOf(int status) {
  if (WIFEXITED(status)) return ChildExit::exited(WEXITSTATUS(status));
  return ChildExit::signalled(WTERMSIG(status));
}

// In the child, between fork and exec: only async-signal-safe calls, and _exit on any failure
// with a status no program under test gives.
[[noreturn]] void startChild(const char* program, const ChildOptions& options, const char* directory,
                             const char* input, const char* output, const char* errors) {
  constexpr int kCannotStart = 126;
  const int in = ::open(input, O_RDONLY);
  const int out = ::open(output, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  const int err = ::open(errors, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (in < 0 || out < 0 || err < 0) _exit(kCannotStart);
  if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) _exit(kCannotStart);
  if (::chdir(directory) != 0) _exit(kCannotStart);
  if (options.fileSizeLimit) {
    // An ignored signal stays ignored across exec.
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(kCannotStart);
  }
  if (options.group) {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(*options.group, *options.group, *options.group) != 0) {
      _exit(kCannotStart);
    }
  }
  if (options.user && ::setresuid(*options.user, *options.user, *options.user) != 0) _exit(kCannotStart);
  char* const argv[] = {const_cast<char*>(program), nullptr};
  ::execv(program, argv);
  _exit(kCannotStart);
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
  const std::string output = options.output.string();
  const std::string errors = options.errors.string();
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid_ == 0) startChild(program.c_str(), options, directory.c_str(), input.c_str(), output.c_str(), errors.c_str());
}

ChildProcess::~ChildProcess() {
  if (running()) {
    ::kill(pid_, SIGKILL);
    wait(10s);
  }
}

bool ChildProcess::running() {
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

ChildExit ChildProcess::wait(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (running()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
      ended_ = ChildExit{};
      return *ended_;
    }
    std::this_thread::sleep_for(1ms);
  }
  return ended_.value_or(ChildExit{});
}

}  // namespace quorvex::reliability
