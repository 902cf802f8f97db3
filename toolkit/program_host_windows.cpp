// The Windows host: the command line as the system holds it (UTF-16, so that a directory's name
// arrives whole whatever the code page), with `/?` as a synonym of --help.
#include "toolkit/program_host.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include "toolkit/windows_text.h"

namespace quorvex {

std::vector<std::string> programArguments(int argc, char** argv) {
  // What goes to the standard streams goes as it is, with no CR put before each LF: a pipe or a
  // file gets the same bytes as on POSIX.
  for (int fd : {0, 1, 2}) _setmode(fd, _O_BINARY);
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) {
    arguments.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
  } else {
    for (int i = 1; i < count; ++i) arguments.push_back(narrowText(wide[i]));
    LocalFree(wide);
  }
  for (std::string& argument : arguments) {
    if (argument == "/?") argument = "--help";
  }
  return arguments;
}

std::string enterDirectory(const std::string& directory) {
  return SetCurrentDirectoryW(wideText(directory).c_str()) ? "" : win32Message(GetLastError());
}

}  // namespace quorvex
