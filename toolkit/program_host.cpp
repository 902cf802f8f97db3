#include "toolkit/program_host.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "toolkit/closing_wait.h"

namespace quorvex {

std::vector<std::string> programArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::string programStartedAs(int argc, char** argv) { return argc > 0 && argv[0] != nullptr ? argv[0] : ""; }

std::string enterDirectory(const std::string& directory) {
  return ::chdir(directory.c_str()) == 0 ? "" : std::strerror(errno);
}

bool consoleWindowClosesAtEnd() { return false; }

// Not reached on POSIX, whose terminal never closes with the program; the plain wait, should it be.
void holdWindowForKey(Console& console, int) { awaitClosingKey(console); }

}  // namespace quorvex
