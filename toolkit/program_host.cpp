#include "toolkit/program_host.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quorvex {

std::vector<std::string> programArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void writeStandardStream(int fd, std::string_view utf8) {
  while (!utf8.empty()) {
    const ssize_t wrote = ::write(fd, utf8.data(), utf8.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;
    utf8.remove_prefix(static_cast<std::size_t>(wrote));
  }
}

std::string enterDirectory(const std::string& directory) {
  return ::chdir(directory.c_str()) == 0 ? "" : std::strerror(errno);
}

}  // namespace quorvex
