// Where a fatal stop's line goes: onto the console, or, when the console's output has failed (then or
// before), to standard error, so that the reason for the exit status is never lost.
#include "toolkit/fatal_stop.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "toolkit/std_console.h"

namespace quorvex {
namespace {

struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe");
    read = fds[0];
    write = fds[1];
  }
  ~Pipe() {
    closeRead();
    closeWrite();
  }
  void closeRead() {
    if (read >= 0) ::close(read);
    read = -1;
  }
  void closeWrite() {
    if (write >= 0) ::close(write);
    write = -1;
  }
  // What is in the pipe now, without waiting.
  std::string available() const {
    std::string got;
    pollfd p{read, POLLIN, 0};
    char buffer[256];
    while (::poll(&p, 1, 0) == 1 && (p.revents & POLLIN)) {
      const ssize_t n = ::read(read, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }
};

struct Case {
  const char* what;
  bool readerGoneBeforeTheRun;  // the first line of the run already fails
  bool readerGoesBeforeTheStop;   // the lines of the run are read, the stop's line fails
  std::string console;          // what the console's reader got
  std::string errors;           // what standard error got
  int status;
};

TEST(RunWithFatalStop, TheLineGoesWhereItCanBeRead) {
  const Case cases[] = {
      {"console working", false, false, "Checking\nRuntime error 5 at rename of TEMP.CFG to QUORVEX.CFG.\n", "", 5},
      {"reader gone before the run", true, false, "", "Runtime error 101 at write of console output.\n", 101},
      {"reader gone before the stop", false, true, "Checking\n",
       "Runtime error 5 at rename of TEMP.CFG to QUORVEX.CFG.\n", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pipe input;
    Pipe output;
    Pipe errors;
    std::string read;
    if (c.readerGoneBeforeTheRun) output.closeRead();
    int status = 0;
    {
      StdConsole console(input.read, output.write);
      status = runWithFatalStop(
          console,
          [&] {
            console.write("Checking\n");
            if (c.readerGoesBeforeTheStop) {
              read = output.available();
              output.closeRead();
            }
            fatalStop(5, "rename of TEMP.CFG to QUORVEX.CFG");
            return 0;
          },
          errors.write);
      if (!c.readerGoesBeforeTheStop && !c.readerGoneBeforeTheRun) read = output.available();
    }
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(read, c.console);
    errors.closeWrite();
    EXPECT_EQ(errors.available(), c.errors);
  }
}

}  // namespace
}  // namespace quorvex
