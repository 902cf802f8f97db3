// What both programs' main functions do: read the command line, answer --help and --version at
// once, move into the game directory, and start the run or the check on the real console, disk and
// clock, with a fatal stop turned into its line and exit status. On a console window that closes
// with the program (a double click on Windows), every end whose last lines are still unread waits
// for a key first.
#pragma once

#include "toolkit/command_line.h"
#include "toolkit/host.h"

namespace quorvex {

// What the command line asks of a program's run or check, with the name the program was started
// under (for a command it tells the operator to type).
struct ProgramRequest {
  const CommandLine& line;
  std::string name;
};

struct ProgramEntry {
  ProgramSummary summary;
  int (*run)(Host& host, const ProgramRequest& request);
  int (*check)(Host& host, const ProgramRequest& request);
};

int programMain(int argc, char** argv, const ProgramEntry& program);

}  // namespace quorvex
