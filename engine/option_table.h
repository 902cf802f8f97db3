// A configuration update's option table: the options a version adds or changes, how each is asked,
// and the line of QUORVEX.CFG before which each group of them goes. Everything the update, the look
// and the check need to know of the update comes from its table: the lines it needs, the lines it
// adds, and the fixed lines by which a file shows that it holds the options already.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/file_look.h"

namespace quorvex {

// A new option value holds at most this many characters unless its option says otherwise.
inline constexpr std::size_t kOptionValueCapacity = 40;

enum class AnswerKind {
  Name,    // a typed line; empty gives the default
  Number,  // a number in a range, written with thousands commas; empty gives the default
  YesNo,   // a Y/N key, written as the yes or the no value
  Colour,  // a colour name typed after the colour list; empty gives the default
  Fixed,   // not asked: the value is given
};

// One option: how it is asked and what becomes of the answer.
struct OptionQuestion {
  std::int32_t option = 0;
  AnswerKind kind = AnswerKind::Fixed;
  std::vector<std::string> prompt;  // lines in Green; for yes/no the single question
  std::string value;                // the default of a name or colour, the value of a fixed option
  std::int32_t min = 0;
  std::int32_t max = 0;
  std::int32_t defaultNumber = 0;   // the figure a number's prompt names as its default
  char defaultKey = 'Y';
  std::string yes = "YES";
  std::string no = "NO";
  std::size_t capacity = kOptionValueCapacity;
};

OptionQuestion nameOption(std::int32_t option, std::string prompt, std::string defaultName,
                          std::size_t capacity = kOptionValueCapacity);
// `defaultNumber` is the default that the prompt names, which an empty answer takes.
OptionQuestion numberOption(std::int32_t option, std::vector<std::string> prompt, std::int32_t min, std::int32_t max,
                            std::int32_t defaultNumber);
OptionQuestion yesNoOption(std::int32_t option, std::string question, char defaultKey, std::string yes = "YES",
                           std::string no = "NO");
OptionQuestion colourOption(std::int32_t option, std::string prompt, std::string defaultColour);
OptionQuestion fixedOption(std::int32_t option, std::string value);

// Options that go in together, in order, before input line `beforeLine` of QUORVEX.CFG; the old line
// there is dropped or kept behind them.
struct OptionInsertion {
  std::int32_t beforeLine = 1;
  bool dropsOldLine = false;
  std::vector<OptionQuestion> questions;
};

using OptionTable = std::vector<OptionInsertion>;

// The lines QUORVEX.CFG must have for every insertion to be made: each waits for its input line.
std::int32_t linesNeeded(const OptionTable& table);
// The lines the update adds to a file that takes every insertion.
std::int32_t linesAdded(const OptionTable& table);
// The lines the update writes without asking, on the line of their option's number: a file that
// reads them there holds the options already. None where every option is asked.
std::vector<ConfigLine> fixedLines(const OptionTable& table);
// "options 195 and 196", "options 12 to 193": the options of the table, as a line names them.
std::string optionsNamed(const OptionTable& table);

}  // namespace quorvex
