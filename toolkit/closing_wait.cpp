/*
 * Decides from the console's answers whether the window would close with the program, and holds it
 * open until a key is read.
 */
#include "toolkit/closing_wait.h"

#include "toolkit/output.h"

namespace quorvex {

bool windowClosesWithProgram(const ConsoleAnswers& answers) {
  // A count of 0, from a failed call, is refused just as a shared console's 2 is.
  return answers.processesOnConsole == 1 && answers.hasWindow && answers.inputIsConsole && answers.outputIsConsole &&
         answers.errorIsConsole;
}

void awaitClosingKey(Console& console) {
  console.endOpenLine();
  writeBlankLine(console);
  writeColored(console, Colour::White, kClosingLine);
  console.readKey();  // end of input simply ends the wait
  console.endLine();
}

}  // namespace quorvex
