#include "toolkit/program_main.h"

#include <string>

#include "toolkit/fatal_stop.h"
#include "toolkit/program_host.h"
#include "toolkit/real_disk.h"
#include "toolkit/run_lock.h"
#include "toolkit/standard_streams.h"
#include "toolkit/std_console.h"

namespace quorvex {

namespace {

constexpr int kUsageStatus = 2;

// The end of a program whose last lines went to the standard streams before a console was made:
// its usage or version text, a wrong command line, another run at work.
int endAfterStandardStreams(bool windowCloses, int status) {
  if (windowCloses) {
    StdConsole console;
    holdWindowForKey(console, status);
  }
  return status;
}

}  // namespace

int programMain(int argc, char** argv, const ProgramEntry& program) {
  const CommandLine line = parseCommandLine(programArguments(argc, argv),
                                            {program.summary.fromVersion, program.summary.toVersion});
  // The texts name the program as it was started, whatever its file is called.
  const std::string name = programName(programStartedAs(argc, argv), program.summary.installedName);
  // A console window made for this program alone closes as it ends: every way to the end waits for
  // a key there, unless its screen ended at a key already.
  const bool windowCloses = consoleWindowClosesAtEnd();
  switch (line.action) {
    case CommandLine::Action::Help:
      writeStandardStream(1, usageText(program.summary, name));
      return endAfterStandardStreams(windowCloses, 0);
    case CommandLine::Action::Version:
      writeStandardStream(1, versionText(program.summary, name));
      return endAfterStandardStreams(windowCloses, 0);
    case CommandLine::Action::UsageError:
      writeStandardStream(2, usageErrorText(name, line.error));
      return endAfterStandardStreams(windowCloses, kUsageStatus);
    case CommandLine::Action::Run:
    case CommandLine::Action::Check:
      break;
  }
  // -C DIR: the run works in DIR as if started there.
  if (!line.directory.empty()) {
    if (const std::string why = enterDirectory(line.directory); !why.empty()) {
      writeStandardStream(2, usageErrorText(name, "cannot work in '" + line.directory + "': " + why));
      return endAfterStandardStreams(windowCloses, kUsageStatus);
    }
  }
  // Before anything is shown or read: a second run in the same game directory refuses at once. The
  // check takes it too, since it reads files that a run may be replacing.
  RunLock lock(".");
  if (!reportRunLock(lock)) return endAfterStandardStreams(windowCloses, 1);
  StdConsole console;
  RealDisk disk;
  SystemClock clock;
  Host host{console, disk, clock};
  const auto body = line.action == CommandLine::Action::Check ? program.check : program.run;
  const ProgramRequest request{line, name};
  const int status = runWithFatalStop(console, [&] { return body(host, request); });
  // A screen that ended at "*Press a key*" has been read; one whose output failed shows nothing more.
  if (windowCloses && console.shownSinceLastRead() && !console.outputLost()) holdWindowForKey(console, status);
  return status;
}

}  // namespace quorvex
