// The Windows host: the command line as the system holds it (UTF-16, so that a directory's name
// arrives whole whatever the code page), with `/?` as a synonym of --help, and the console window
// that a double click made, held open for a key at the program's end.
#include "toolkit/program_host.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <iterator>

#include "toolkit/closing_wait.h"
#include "toolkit/fatal_stop.h"
#include "toolkit/windows_text.h"

namespace quorvex {

namespace {

HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

bool isConsoleStream(int fd) {
  DWORD mode = 0;
  return GetConsoleMode(handleOf(fd), &mode) != 0;
}

// The exit status of the program that waits at its window's last key.
std::atomic<UINT> gStatusAtClosing{0};

// Called before the console's own handler (the last one set is called first): at the closing wait an
// interrupt only closes the window sooner. The console is this program's alone and goes with it, so
// nothing of it needs putting back.
BOOL WINAPI endWithStatusAtClosing(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      TerminateProcess(GetCurrentProcess(), gStatusAtClosing);
      return TRUE;
    default:
      return FALSE;
  }
}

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

// Windows keeps no such owner of a game directory: the run works with the rights it was started with.
std::string workWithGameUsersRights(Disk&) { return ""; }

bool consoleWindowClosesAtEnd() {
  ConsoleAnswers answers;
  // Only the count matters: a list too small for every process still gives the count.
  DWORD processes[2] = {};
  answers.processesOnConsole = GetConsoleProcessList(processes, static_cast<DWORD>(std::size(processes)));
  answers.hasWindow = GetConsoleWindow() != nullptr;
  answers.inputIsConsole = isConsoleStream(0);
  answers.outputIsConsole = isConsoleStream(1);
  answers.errorIsConsole = isConsoleStream(2);
  return windowClosesWithProgram(answers);
}

void holdWindowForKey(Console& console, int status) {
  gStatusAtClosing = static_cast<UINT>(status);
  const bool handlerSet = SetConsoleCtrlHandler(endWithStatusAtClosing, TRUE) != 0;
  // Keys typed before the last lines showed do not close the window unread.
  FlushConsoleInputBuffer(handleOf(0));
  try {
    awaitClosingKey(console);
  } catch (const FatalStop&) {
    // The console no longer writes or reads: there is nothing more to show, nor a key to wait for.
  }
  if (handlerSet) SetConsoleCtrlHandler(endWithStatusAtClosing, FALSE);
}

}  // namespace quorvex
