// The wait that keeps a console window open after the program's last line.
//
// A program started by a double click from Explorer gets a console window made for it alone, which
// Windows closes the moment the program ends: a run that ends without waiting for a key would vanish
// before its last lines could be read. Such a program waits for one key at its end, with a line that
// says so. A console that was open before the program (cmd, PowerShell, a script's) stays open after
// it, a standard stream redirected to a pipe or a file has no one at the keyboard, and a console
// without a window shows nothing to read: none of them waits.
//
// The decision is a plain function of what the console calls answered, so that it is tested with
// recorded answers on every host.
#pragma once

#include "toolkit/console.h"

namespace quorvex {

// What the Windows console calls answered as the program started.
struct ConsoleAnswers {
  // GetConsoleProcessList: the processes attached to the console, this one included; 0 when the
  // call failed, as it does for a process without a console.
  unsigned long processesOnConsole = 0;
  bool hasWindow = false;        // GetConsoleWindow gave a window
  bool inputIsConsole = false;   // GetConsoleMode took the handle of standard input,
  bool outputIsConsole = false;  // of standard output
  bool errorIsConsole = false;   // and of standard error
};

// Whether the console window closes as the program ends, with nothing of it left to read: a
// console that is the program's alone, with a window, and all three standard streams on it.
bool windowClosesWithProgram(const ConsoleAnswers& answers);

// The line of the wait, in white, as the programs' instructions are.
inline constexpr std::string_view kClosingLine = "Press a key to close this window.";

// Ends the open line, leaves a blank line, writes kClosingLine and waits for one key; the end of the
// input ends the wait as well. The line is ended after the key.
void awaitClosingKey(Console& console);

}  // namespace quorvex
