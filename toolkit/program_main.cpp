#include "toolkit/program_main.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "toolkit/fatal_stop.h"
#include "toolkit/real_disk.h"
#include "toolkit/run_lock.h"
#include "toolkit/std_console.h"

namespace quorvex {

namespace {

constexpr int kUsageStatus = 2;

// Writes a whole text to a standard stream; what cannot be written cannot be told either.
void writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;
    done += static_cast<std::size_t>(wrote);
  }
}

}  // namespace

int programMain(int argc, char** argv, const ProgramEntry& program) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const CommandLine line = parseCommandLine(arguments);
  switch (line.action) {
    case CommandLine::Action::Help:
      writeAll(1, usageText(program.summary));
      return 0;
    case CommandLine::Action::Version:
      writeAll(1, versionText(program.summary));
      return 0;
    case CommandLine::Action::UsageError:
      writeAll(2, usageErrorText(program.summary, line.error));
      return kUsageStatus;
    case CommandLine::Action::Run:
    case CommandLine::Action::Check:
      break;
  }
  // -C DIR: the run works in DIR as if started there.
  if (!line.directory.empty() && ::chdir(line.directory.c_str()) != 0) {
    writeAll(2, usageErrorText(program.summary, "cannot work in '" + line.directory + "': " + std::strerror(errno)));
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
