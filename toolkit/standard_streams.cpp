// The POSIX host's standard streams.
#include "toolkit/standard_streams.h"

#include <unistd.h>

#include <cerrno>

namespace quorvex {

void writeStandardStream(int fd, std::string_view utf8) {
  while (!utf8.empty()) {
    const ssize_t wrote = ::write(fd, utf8.data(), utf8.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;  // the stream is gone: the exit status is all that can still tell
    utf8.remove_prefix(static_cast<std::size_t>(wrote));
  }
}

}  // namespace quorvex
