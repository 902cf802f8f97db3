#include "toolkit/fatal_stop.h"

#include <unistd.h>

#include <cerrno>

#include "toolkit/console.h"

namespace quorvex {

FatalStop::FatalStop(int code, std::string where)
    : std::runtime_error("Runtime error " + std::to_string(code) + " at " + where + "."),
      code_(code),
      where_(std::move(where)) {}

void fatalStop(int code, std::string where) { throw FatalStop(code, std::move(where)); }

void stopOnFileFailure(int error, std::string_view operation, std::string_view file) {
  if (error != 0) fatalStop(error, std::string(operation) + " of " + std::string(file));
}

namespace {

void writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // standard error failed too: the exit status is all that can still tell
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

int runWithFatalStop(Console& console, const std::function<int()>& body, int errorFd) {
  try {
    return body();
  } catch (const FatalStop& stop) {
    const std::string line = std::string(stop.what()) + "\n";
    bool shown = false;
    try {
      console.endOpenLine();
      console.write(line);
      shown = !console.outputLost();
    } catch (const FatalStop&) {
      // The console's output failed at this very line.
    }
    if (!shown) writeAll(errorFd, line);
    return stop.code();
  }
}

}  // namespace quorvex
