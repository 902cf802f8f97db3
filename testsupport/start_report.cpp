/*
 * Sends an errno as a raw int, followed by the step's text, through a pipe made before the fork,
 * and turns it into a message in the parent. The child calls fail(), which does not return. The
 * parent calls await() once, which gives up its own write end and reads to the end of the pipe.
 */
#include "testsupport/start_report.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace quorvex::testsupport {

namespace {

// The errno, then the step's text: one write of at most PIPE_BUF bytes, which a pipe takes whole.
constexpr std::size_t kReportSize = 512;
static_assert(kReportSize <= PIPE_BUF);

}  // namespace

StartReport::StartReport() {
  int fds[2];
  // Without O_CLOEXEC a started program would hold the write end open, and await() would run into
  // its timeout.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("pipe for the start report: ") + std::strerror(errno));
  }
  read_ = fds[0];
  write_ = fds[1];
}

StartReport::~StartReport() {
  if (read_ >= 0) ::close(read_);
  if (write_ >= 0) ::close(write_);
}

void StartReport::fail(const char* step, int status) const noexcept {
  // Taken first, before a later call can overwrite it.
  const int error = errno;
  char report[kReportSize];
  std::memcpy(report, &error, sizeof error);
  std::size_t size = sizeof error;
  // A longer step is cut to fit: 508 characters with a four-byte int.
  for (const char* c = step; *c != '\0' && size < sizeof report; ++c) report[size++] = *c;
  if (::write(write_, report, size) < 0) {
    // The exit status is all that is left to tell.
  }
  _exit(status);
}

std::string StartReport::await(std::chrono::milliseconds timeout) {
  ::close(write_);
  // While the parent held a write end the pipe could not end; -1 keeps the destructor from closing
  // the descriptor again.
  write_ = -1;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string report;
  for (;;) {
    using std::chrono::duration_cast, std::chrono::milliseconds, std::chrono::steady_clock;
    // Worked out anew each round, so interrupted polls do not lengthen the wait.
    const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
    pollfd ready{read_, POLLIN, 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(left < 0 ? 0 : left));
    if (polled < 0 && errno == EINTR) continue;
    if (polled == 0) {
      return "the child neither started its program nor said why within " + std::to_string(timeout.count()) + " ms";
    }
    char buffer[kReportSize];
    const ssize_t n = polled < 0 ? -1 : ::read(read_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::string("read of the start report failed: ") + std::strerror(errno);
    if (n == 0) break;
    report.append(buffer, static_cast<std::size_t>(n));
  }
  if (report.empty()) return "";
  int error = 0;
  if (report.size() < sizeof error) return "the child's start report is cut short";
  std::memcpy(&error, report.data(), sizeof error);
  // For example, "chdir to /game" with ENOENT gives "chdir to /game failed: No such file or
  // directory".
  return report.substr(sizeof error) + " failed: " + std::strerror(error);
}

}  // namespace quorvex::testsupport
