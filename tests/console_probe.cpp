// A small program that puts the real console through one scenario, chosen by its first argument, so
// that the tests can watch it through a pseudo-terminal or pipes:
//   colours        clears the screen and writes the name of each of the sixteen colours in that colour
//   yesno [KEY]    asks "Proceed" with the default key KEY (Y when not given) and tells the answer
//   key            waits for a key press, then reads a line and shows what it got
//   line           reads a line after a prompt and shows what it got
//   session        a name, a yes/no question and the final key press, as a program's run goes
//   fatal          writes a coloured word, then stops with a fatal stop
#include <cstdio>
#include <string>
#include <string_view>

#include "toolkit/colour.h"
#include "toolkit/fatal_stop.h"
#include "toolkit/output.h"
#include "toolkit/prompts.h"
#include "toolkit/std_console.h"

namespace quorvex {
namespace {

int colours(Console& console) {
  clearScreen(console);
  for (int code = 0; code < 16; ++code) {
    auto colour = static_cast<Colour>(code);
    if (code % 4 == 3)
      writeLineColored(console, colour, colourName(colour));
    else
      writeColored(console, colour, std::string(colourName(colour)) + " ");
  }
  return 0;
}

int yesNo(Console& console, char defaultKey) {
  bool yes = askYesNo(console, "Proceed", defaultKey);
  writeLineColored(console, Colour::White, yes ? "answer: yes" : "answer: no");
  return 0;
}

int keyThenLine(Console& console) {
  pressAKey(console);
  writeColored(console, Colour::Green, "Line:");
  std::string line = readLine(console);
  writeLineColored(console, Colour::White, "[" + line + "]");
  return 0;
}

int line(Console& console) {
  writeColored(console, Colour::Green, "Name:");
  std::string text = readLine(console);
  writeLineColored(console, Colour::White, "[" + text + "]");
  return 0;
}

int session(Console& console) {
  writeColored(console, Colour::Green, "Name:");
  std::string name = readLine(console);
  bool yes = false;
  try {
    yes = askYesNo(console, "Proceed", 'Y', "the go-ahead");
  } catch (const RefusedAnswer& refused) {
    writeLineColored(console, Colour::LightRed, refused.what());
    return 1;
  }
  writeLineColored(console, Colour::White, "[" + name + "] " + (yes ? "yes" : "no"));
  pressAKey(console);
  return 0;
}

int fatal(Console& console) {
  writeColored(console, Colour::LightRed, "Stopping");
  fatalStop(5, "rename of TEMP.CFG to QUORVEX.CFG");
}

}  // namespace
}  // namespace quorvex

int main(int argc, char** argv) {
  using namespace quorvex;
  std::string_view scenario = argc > 1 ? argv[1] : "";
  std::string_view argument = argc > 2 ? argv[2] : "";
  if (scenario != "colours" && scenario != "yesno" && scenario != "key" && scenario != "line" &&
      scenario != "session" && scenario != "fatal") {
    std::fprintf(stderr, "usage: console_probe colours|yesno [KEY]|key|line|session|fatal\n");
    return 2;
  }
  StdConsole console;
  return runWithFatalStop(console, [&]() -> int {
    if (scenario == "colours") return colours(console);
    if (scenario == "yesno") return yesNo(console, argument.empty() ? 'Y' : argument[0]);
    if (scenario == "key") return keyThenLine(console);
    if (scenario == "line") return line(console);
    if (scenario == "session") return session(console);
    return fatal(console);
  });
}
