// The Windows host: the command line as the system holds it (UTF-16, so that a directory's name
// arrives whole whatever the code page), with `/?` as a synonym of --help.
#include "toolkit/program_host.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>

#include "toolkit/windows_text.h"

namespace quorvex {

namespace {

// Every word of the command line, the program's own first, in UTF-8: from the system's UTF-16 line,
// or from the C runtime's argv in the code page where the system cannot split it.
std::vector<std::string> commandLineWords(int argc, char** argv) {
  std::vector<std::string> words;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) {
    words.assign(argv, argv + std::max(argc, 0));
  } else {
    for (int i = 0; i < count; ++i) words.push_back(narrowText(wide[i]));
    LocalFree(wide);
  }
  return words;
}

}  // namespace

std::vector<std::string> programArguments(int argc, char** argv) {
  // What goes to the standard streams goes as it is, with no CR put before each LF: a pipe or a
  // file gets the same bytes as on POSIX.
  for (int fd : {0, 1, 2}) _setmode(fd, _O_BINARY);
  std::vector<std::string> arguments = commandLineWords(argc, argv);
  if (!arguments.empty()) arguments.erase(arguments.begin());
  for (std::string& argument : arguments) {
    if (argument == "/?") argument = "--help";
  }
  return arguments;
}

std::string programStartedAs(int argc, char** argv) {
  const std::vector<std::string> words = commandLineWords(argc, argv);
  return words.empty() ? "" : words.front();
}

std::string enterDirectory(const std::string& directory) {
  return SetCurrentDirectoryW(wideText(directory).c_str()) ? "" : win32Message(GetLastError());
}

}  // namespace quorvex
