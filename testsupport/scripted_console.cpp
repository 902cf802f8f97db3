#include "testsupport/scripted_console.h"

#include <stdexcept>

namespace quorvex::testsupport {

ScriptedConsole::ScriptedConsole(std::vector<std::string> answers) {
  for (auto& answer : answers) addAnswer(std::move(answer));
}

void ScriptedConsole::doWrite(std::string_view text) {
  // An empty run marks a clearing of the screen and takes no text.
  if (!runs_.empty() && runs_.back().colour == current_ && !runs_.back().text.empty()) {
    runs_.back().text += text;
  } else {
    runs_.push_back({current_, std::string(text)});
  }
}

void ScriptedConsole::doClearScreen() {
  ++clears_;
  // An empty run of text marks the clearing in the record.
  runs_.push_back({current_, std::string()});
}

std::optional<std::string> ScriptedConsole::doReadLine() {
  if (input_.empty()) return std::nullopt;
  Input next = std::move(input_.front());
  input_.pop_front();
  if (next.isKey) throw std::logic_error("the script holds a key where a line is read");
  std::string line = withoutControlCharacters(next.line);
  doWrite(line + "\n");
  return line;
}

std::optional<Key> ScriptedConsole::doReadKey() {
  if (input_.empty()) return std::nullopt;
  Input next = std::move(input_.front());
  input_.pop_front();
  lastKeyFromLine_ = !next.isKey;
  if (next.isKey) return next.key;
  // As the real console takes a key from a piped line: the line as it came, control characters and all.
  return keyFromLine(next.line);
}

std::string ScriptedConsole::text() const {
  std::string all;
  for (const Run& run : runs_) all += run.text;
  return all;
}

std::string ScriptedConsole::transcript() const {
  std::string marked;
  // Forces a mark before the first text even when it is LightGray, the value `shown` starts with.
  bool first = true;
  Colour shown = Colour::LightGray;
  for (const Run& run : runs_) {
    if (run.text.empty()) {
      marked += "{clear}";
      // Leaves `shown` alone, so text in the same colour after a clear gets no second mark.
      continue;
    }
    if (first || run.colour != shown) {
      marked += '{';
      marked += colourName(run.colour);
      marked += '}';
      shown = run.colour;
      first = false;
    }
    marked += run.text;
  }
  return marked;
}

}  // namespace quorvex::testsupport
