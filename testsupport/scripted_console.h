// A console for tests: answers come from a script, and everything written is recorded colour by
// colour.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "toolkit/console.h"

namespace quorvex::testsupport {

class ScriptedConsole final : public Console {
 public:
  struct Run {
    Colour colour;
    std::string text;
    friend bool operator==(const Run&, const Run&) = default;
  };

  ScriptedConsole() = default;
  // Each answer is one line, as from an answers file: a line read takes it whole and echoes it with
  // a line end; a key read takes the key the line stands for (keyFromLine) and echoes nothing.
  explicit ScriptedConsole(std::vector<std::string> answers);

  void addAnswer(std::string line) { input_.push_back({false, 0, std::move(line)}); }
  // A single key press; a line read meeting one is a test error.
  void addKey(Key key) { input_.push_back({true, key, {}}); }
  std::size_t answersLeft() const { return input_.size(); }

  // The text written, without colours.
  std::string text() const;
  // The text with a "{Colour}" mark wherever the colour changes and "{clear}" where the screen was
  // cleared: the exact transcript, texts and colours.
  std::string transcript() const;
  const std::vector<Run>& runs() const { return runs_; }
  // A key taken from a line of the script came as a line, as from a pipe; one of addKey as a key press.
  bool keyCameAsLine() const override { return lastKeyFromLine_; }
  int clears() const { return clears_; }

 protected:
  void doSetColour(Colour colour) override { current_ = colour; }
  void doWrite(std::string_view text) override;
  void doClearScreen() override;
  std::optional<std::string> doReadLine() override;
  std::optional<Key> doReadKey() override;

 private:
  struct Input {
    bool isKey;
    Key key;
    std::string line;
  };
  std::deque<Input> input_;
  std::vector<Run> runs_;
  Colour current_ = Colour::LightGray;
  int clears_ = 0;
  bool lastKeyFromLine_ = false;
};

}  // namespace quorvex::testsupport
