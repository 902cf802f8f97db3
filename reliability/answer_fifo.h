// A named pipe as a run's standard input, so that a test decides when the answers come: the run waits
// at its first question until the test puts them, and what a run never read stays in the pipe for
// the test to see.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quorvex::reliability {

class AnswerFifo {
 public:
  // Makes the pipe at `path` and holds it open, for reading and writing, so that a run opening it
  // for reading does not wait for a writer, and the answers stay in it after that run has gone.
  explicit AnswerFifo(std::filesystem::path path) : path_(std::move(path)) {
    if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo: " + std::string(std::strerror(errno)));
    fd_ = ::open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error("open of a named pipe: " + std::string(std::strerror(errno)));
  }
  ~AnswerFifo() { close(); }
  AnswerFifo(const AnswerFifo&) = delete;
  AnswerFifo& operator=(const AnswerFifo&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Puts answers in; they must fit in the pipe (a whole run's answers do, many times over).
  void put(std::string_view text) const {
    while (!text.empty()) {
      const ssize_t n = ::write(fd_, text.data(), text.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw std::runtime_error("write to a named pipe: " + std::string(std::strerror(errno)));
      text.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  // Everything in the pipe that nobody has read, taken out of it.
  std::string unread() const {
    std::string left;
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n > 0) {
        left.append(buffer, static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      return left;  // EAGAIN: empty
    }
  }

  // Lets go of the pipe: a run reading it meets the end of its input after what was put in.
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
};

}  // namespace quorvex::reliability
