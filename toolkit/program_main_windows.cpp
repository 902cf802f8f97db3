// Both programs' main on the Windows host: the command line as the system holds it (UTF-16, so that
// a directory's name arrives whole whatever the code page), `/?` as a synonym of --help, and the
// run on the Windows console, disk and clock.
#include "toolkit/program_main.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <string>
#include <vector>

#include "toolkit/fatal_stop.h"
#include "toolkit/real_disk.h"
#include "toolkit/run_lock.h"
#include "toolkit/std_console.h"
#include "toolkit/windows_text.h"

namespace quorvex {

namespace {

constexpr int kUsageStatus = 2;

// The arguments behind the program's name, in UTF-8.
std::vector<std::string> commandLineArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(narrowText(wide[i]));
  LocalFree(wide);
  return arguments;
}

}  // namespace

int programMain(int argc, char** argv, const ProgramEntry& program) {
  // What goes to the standard streams goes as it is, with no CR put before each LF: a pipe or a
  // file gets the same bytes as on POSIX.
  for (int fd : {0, 1, 2}) _setmode(fd, _O_BINARY);
  std::vector<std::string> arguments = commandLineArguments(argc, argv);
  for (std::string& argument : arguments) {
    if (argument == "/?") argument = "--help";
  }
  const CommandLine line = parseCommandLine(arguments);
  switch (line.action) {
    case CommandLine::Action::Help:
      writeStandardStream(1, usageText(program.summary));
      return 0;
    case CommandLine::Action::Version:
      writeStandardStream(1, versionText(program.summary));
      return 0;
    case CommandLine::Action::UsageError:
      writeStandardStream(2, usageErrorText(program.summary, line.error));
      return kUsageStatus;
    case CommandLine::Action::Run:
    case CommandLine::Action::Check:
      break;
  }
  // -C DIR: the run works in DIR as if started there.
  if (!line.directory.empty() && !SetCurrentDirectoryW(wideText(line.directory).c_str())) {
    writeStandardStream(2, usageErrorText(program.summary, "cannot work in '" + line.directory +
                                                               "': " + win32Message(GetLastError())));
    return kUsageStatus;
  }
  // Before anything is shown or read: a second run in the same game directory refuses at once. The
  // check takes it too, since it reads files that a run may be replacing.
  RunLock lock(".");
  if (!reportRunLock(lock)) return 1;
  StdConsole console;
  RealDisk disk;
  SystemClock clock;
  Host host{console, disk, clock};
  const auto body = line.action == CommandLine::Action::Check ? program.check : program.run;
  return runWithFatalStop(console, [&] { return body(host); });
}

}  // namespace quorvex
