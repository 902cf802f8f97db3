// Where a fatal stop's line goes: onto the console, or, when the console's output has failed (then or
// before), to standard error, so that the reason for the exit status is never lost.
#include "toolkit/fatal_stop.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "testsupport/pipe.h"
#include "toolkit/std_console.h"

namespace quorvex {
namespace {

using testsupport::Pipe;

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
      StdConsole console(input.readEnd(), output.writeEnd());
      status = runWithFatalStop(
          console,
          [&] {
            console.write("Checking\n");
            if (c.readerGoesBeforeTheStop) {
              read = output.takeAvailable();
              output.closeRead();
            }
            fatalStop(5, "rename of TEMP.CFG to QUORVEX.CFG");
            return 0;
          },
          errors.writeEnd());
      if (!c.readerGoesBeforeTheStop && !c.readerGoneBeforeTheRun) read = output.takeAvailable();
    }
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(read, c.console);
    errors.closeWrite();
    EXPECT_EQ(errors.takeAvailable(), c.errors);
  }
}

}  // namespace
}  // namespace quorvex
