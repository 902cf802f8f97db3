// A pipe of the test's own between the test and a console or a program: its two ends, what is in it
// now, and what comes within a time.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quorvex::testsupport {

class Pipe {
 public:
  // Both ends close on exec: a program started by the test gets one by dup2 only.
  Pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    read_ = fds[0];
    write_ = fds[1];
  }
  ~Pipe() {
    closeRead();
    closeWrite();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  int readEnd() const { return read_; }
  int writeEnd() const { return write_; }
  void closeRead() {
    if (read_ >= 0) ::close(read_);
    read_ = -1;
  }
  void closeWrite() {
    if (write_ >= 0) ::close(write_);
    write_ = -1;
  }

  void put(std::string_view bytes) const {
    while (!bytes.empty()) {
      const ssize_t n = ::write(write_, bytes.data(), bytes.size());
      if (n <= 0) throw std::runtime_error("write to a pipe failed");
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  // All that is in the pipe now, without waiting for more.
  std::string takeAvailable() const {
    std::string got;
    char buffer[4096];
    pollfd p{read_, POLLIN, 0};
    while (::poll(&p, 1, 0) == 1 && (p.revents & POLLIN)) {
      const ssize_t n = ::read(read_, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }

  // Reads until `text` has come or the pipe ends, within a time limit; what was read.
  std::string readUntil(std::string_view text, std::chrono::milliseconds timeout = std::chrono::seconds(60)) const {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (got.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd p{read_, POLLIN, 0};
      if (::poll(&p, 1, 10) != 1) continue;
      char buffer[4096];
      const ssize_t n = ::read(read_, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }

 private:
  int read_ = -1;
  int write_ = -1;
};

}  // namespace quorvex::testsupport
