// A built program started as the operator would start it in a game directory, with its standard
// input read from a file of answers and its standard output and error read through pipes (which no
// file-size limit touches), under limits and a user that a test chooses. Every wait has a time
// limit; a child that outlives its test is killed.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace quorvex::reliability {

using namespace std::chrono_literals;

struct ChildOptions {
  std::filesystem::path workingDirectory;
  std::filesystem::path input;  // read as standard input
  // RLIMIT_FSIZE in bytes. SIGXFSZ is ignored as well, so that a write beyond the limit fails with
  // EFBIG as on a full disk, instead of killing the program.
  std::optional<rlim_t> fileSizeLimit;
  // Runs as this user and group, with no supplementary groups.
  std::optional<uid_t> user;
  std::optional<gid_t> group;
  std::vector<std::string> arguments{};  // behind the program's name
};

struct ChildExit {
  enum class Kind { Exited, Signalled, TimedOut };
  Kind kind = Kind::TimedOut;
  int value = 0;  // the exit status, or the signal

  static ChildExit exited(int status) { return {Kind::Exited, status}; }
  static ChildExit signalled(int signal) { return {Kind::Signalled, signal}; }
  friend bool operator==(const ChildExit&, const ChildExit&) = default;
};
std::ostream& operator<<(std::ostream& out, const ChildExit& exit);

class ChildProcess {
 public:
  // Starts `program` with no arguments. Throws std::runtime_error when it cannot be started, with
  // the step that failed and why ("chdir to /tmp/x/game failed: No such file or directory").
  ChildProcess(const std::string& program, const ChildOptions& options);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  // True while the child runs; reaps it once it has ended. Reads what it wrote so far.
  bool running();
  void signal(int signal);
  // Closes the test's end of the child's standard output: from here its writes there fail, as when
  // the reader of a pipeline has gone. What it wrote before stays in output().
  void closeOutput();
  // Waits for the end, and for the last byte of its output.
  ChildExit wait(std::chrono::milliseconds timeout = 60s);

  const std::string& output() const { return output_; }
  const std::string& errors() const { return errors_; }

 private:
  // Reads whatever the pipes hold; false when both are at their end.
  bool drain();

  pid_t pid_ = -1;
  int outputFd_ = -1;
  int errorsFd_ = -1;
  std::string output_;
  std::string errors_;
  std::optional<ChildExit> ended_;
};

}  // namespace quorvex::reliability
