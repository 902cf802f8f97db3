/*
 * Builds the questions of an option table and draws from a finished table the figures and names
 * that others need. The builders fill in only the fields their kind of answer uses and leave the
 * rest at their defaults. The table functions walk the insertions in table order and change
 * nothing.
 */
#include "engine/option_table.h"

#include <algorithm>
#include <utility>

#include "toolkit/text.h"

namespace quorvex {

// The single prompt becomes a list of one line, and the default goes into value, the same field
// that holds a fixed option's text.
OptionQuestion nameOption(std::int32_t option, std::string prompt, std::string defaultName, std::size_t capacity) {
  OptionQuestion question;
  question.option = option;
  question.kind = AnswerKind::Name;
  question.prompt = {std::move(prompt)};
  question.value = std::move(defaultName);
  question.capacity = capacity;
  return question;
}

// The range and the default are stored as given; nothing here checks that the default lies between
// min and max.
OptionQuestion numberOption(std::int32_t option, std::vector<std::string> prompt, std::int32_t min, std::int32_t max,
                            std::int32_t defaultNumber) {
  OptionQuestion question;
  question.option = option;
  question.kind = AnswerKind::Number;
  question.prompt = std::move(prompt);
  question.min = min;
  question.max = max;
  question.defaultNumber = defaultNumber;
  return question;
}

OptionQuestion yesNoOption(std::int32_t option, std::string question, char defaultKey, std::string yes,
                           std::string no) {
  OptionQuestion result;
  result.option = option;
  result.kind = AnswerKind::YesNo;
  result.prompt = {std::move(question)};
  result.defaultKey = defaultKey;
  result.yes = std::move(yes);
  result.no = std::move(no);
  return result;
}

OptionQuestion colourOption(std::int32_t option, std::string prompt, std::string defaultColour) {
  OptionQuestion question;
  question.option = option;
  question.kind = AnswerKind::Colour;
  question.prompt = {std::move(prompt)};
  question.value = std::move(defaultColour);
  return question;
}

OptionQuestion fixedOption(std::int32_t option, std::string value) {
  OptionQuestion question;
  question.option = option;
  question.kind = AnswerKind::Fixed;
  question.value = std::move(value);
  return question;
}

std::int32_t linesNeeded(const OptionTable& table) {
  std::int32_t needed = 0;
  for (const OptionInsertion& insertion : table) needed = std::max(needed, insertion.beforeLine);
  return needed;
}

std::int32_t linesAdded(const OptionTable& table) {
  std::int32_t added = 0;
  for (const OptionInsertion& insertion : table) {
    // Two questions that drop the old line add 2 - 1 = 1 line. The size is made signed before the
    // subtraction, so a group that only drops its line counts as -1.
    added += static_cast<std::int32_t>(insertion.questions.size()) - (insertion.dropsOldLine ? 1 : 0);
  }
  return added;
}

std::vector<ConfigLine> fixedLines(const OptionTable& table) {
  std::vector<ConfigLine> lines;
  for (const OptionInsertion& insertion : table) {
    for (const OptionQuestion& question : insertion.questions) {
      // Questions that are asked are left out, since their answers are not known beforehand.
      if (question.kind == AnswerKind::Fixed) lines.push_back({question.option, question.value});
    }
  }
  return lines;
}

// First and last go by table order, not by size, so the table should list its options in rising
// order. Options 12, 40 and 50 read "options 12 to 50", though the numbers between are not all in
// the table.
std::string optionsNamed(const OptionTable& table) {
  std::int32_t first = 0;
  std::int32_t last = 0;
  std::size_t count = 0;
  for (const OptionInsertion& insertion : table) {
    for (const OptionQuestion& question : insertion.questions) {
      if (count++ == 0) first = question.option;
      last = question.option;
    }
  }
  if (count == 1) return "option " + plainNumberText(first);
  return "options " + plainNumberText(first) + (count == 2 ? " and " : " to ") + plainNumberText(last);
}

}  // namespace quorvex
