// Coloured text written now and shown later, or not at all: a console that keeps what is written to
// it, so that what a look finds can be told in full by one caller and in part by another.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "toolkit/console.h"

namespace quorvex {

class RecordedText final : public Console {
 public:
  // Writes what was written here, in its colours, to `console`.
  void showOn(Console& console) const;
  bool empty() const { return pieces_.empty(); }

 protected:
  void doSetColour(Colour colour) override;
  void doWrite(std::string_view text) override;
  // Nothing is cleared or read here: these are what was written, not a screen.
  void doClearScreen() override {}
  std::optional<std::string> doReadLine() override { return std::nullopt; }
  std::optional<Key> doReadKey() override { return std::nullopt; }

 private:
  struct Piece {
    Colour colour;
    std::string text;
  };
  std::vector<Piece> pieces_;
};

}  // namespace quorvex
