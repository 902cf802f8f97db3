// The lists of questions in the manual pages and the README are the option tables': each question in
// the order asked, with its prompt, the answer it takes and what an empty line gives. Each list
// stands between its two marker lines.
//
// QUORVEX_WRITE_DOCS=1 writes the lists afresh from the tables instead; only do that after a change
// to a table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "converter/converter_plan.h"
#include "engine/option_table.h"
#include "testsupport/text_file.h"
#include "toolkit/text.h"
#include "upgrader/upgrader_plan.h"

namespace quorvex {
namespace {

using testsupport::readText;
using testsupport::writeText;

const std::filesystem::path kSourceDirectory = QUORVEX_SOURCE_DIR;

std::string capacityText(const OptionQuestion& question) {
  return "up to " + plainNumberText(static_cast<std::int32_t>(question.capacity)) + " characters";
}

std::string answerText(const OptionQuestion& question) {
  switch (question.kind) {
    case AnswerKind::Name: return "a name of " + capacityText(question);
    case AnswerKind::Colour: return "a colour name of " + capacityText(question);
    case AnswerKind::Number:
      return "a number from " + numberText(question.min) + " to " + numberText(question.max);
    case AnswerKind::YesNo: return "Y or N, written " + question.yes + " or " + question.no;
    case AnswerKind::Fixed: break;
  }
  return "";
}

// What an empty line gives, as the operator would have typed it.
std::string emptyLineText(const OptionQuestion& question) {
  switch (question.kind) {
    case AnswerKind::Name:
    case AnswerKind::Colour: return question.value;
    case AnswerKind::Number: return numberText(question.defaultNumber);
    case AnswerKind::YesNo: return question.defaultKey == 'Y' || question.defaultKey == 'y' ? "Y" : "N";
    case AnswerKind::Fixed: break;
  }
  return "";
}

template <typename Each>
void forEachAsked(const OptionTable& table, Each each) {
  for (const OptionInsertion& insertion : table) {
    for (const OptionQuestion& question : insertion.questions) {
      if (question.kind != AnswerKind::Fixed) each(question);
    }
  }
}

// Text as a manual page's line reads it: a backslash escaped, and a line that would begin with a
// control character made plain text.
std::string roffText(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    if (c == '\\') {
      escaped += "\\e";
    } else {
      escaped.push_back(c);
    }
  }
  if (!escaped.empty() && (escaped.front() == '.' || escaped.front() == '\'')) escaped.insert(0, "\\&");
  return escaped;
}

std::string roffList(const OptionTable& table) {
  std::string list;
  forEachAsked(table, [&](const OptionQuestion& question) {
    list += ".TP\n.B " + plainNumberText(question.option) + "\n" + roffText(question.prompt.front()) + "\n.br\n" +
            roffText(answerText(question)) + "; an empty line gives \\fB" + roffText(emptyLineText(question)) +
            "\\fP\n";
  });
  return list;
}

std::string markdownText(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    if (std::string_view("\\`*_|<").find(c) != std::string_view::npos) escaped.push_back('\\');
    escaped.push_back(c);
  }
  return escaped;
}

std::string markdownList(const OptionTable& table) {
  std::string list = "| option | question | answer | an empty line gives |\n| --- | --- | --- | --- |\n";
  forEachAsked(table, [&](const OptionQuestion& question) {
    list += "| " + plainNumberText(question.option) + " | " + markdownText(question.prompt.front()) + " | " +
            markdownText(answerText(question)) + " | " + markdownText(emptyLineText(question)) + " |\n";
  });
  return list;
}

struct ListPlace {
  std::filesystem::path file;
  std::string begin;  // the marker lines around the list
  std::string end;
  std::string list;   // what the tables make of it
};

// Where each list stands and what it must read.
std::vector<ListPlace> listPlaces() {
  return {
      {kSourceDirectory / "man/quorvex-converter.1", ".\\\" questions: begin\n", ".\\\" questions: end\n",
       roffList(converterPlan().options)},
      {kSourceDirectory / "man/quorvex-upgrader.1", ".\\\" questions: begin\n", ".\\\" questions: end\n",
       roffList(upgraderPlan().options)},
      {kSourceDirectory / "README.md", "<!-- questions of quorvex-converter: begin -->\n",
       "<!-- questions of quorvex-converter: end -->\n", markdownList(converterPlan().options)},
      {kSourceDirectory / "README.md", "<!-- questions of quorvex-upgrader: begin -->\n",
       "<!-- questions of quorvex-upgrader: end -->\n", markdownList(upgraderPlan().options)},
  };
}

TEST(AnswersList, TheManualPagesAndTheReadmeListEveryQuestionAsItsTableHasIt) {
  const char* write = std::getenv("QUORVEX_WRITE_DOCS");
  const bool rewrite = write != nullptr && std::string(write) == "1";
  for (const ListPlace& place : listPlaces()) {
    SCOPED_TRACE(place.file.string() + ", the list after " + place.begin);
    std::string text = readText(place.file);
    const std::size_t begin = text.find(place.begin);
    ASSERT_NE(begin, std::string::npos) << "no marker line";
    const std::size_t from = begin + place.begin.size();
    const std::size_t to = text.find(place.end, from);
    ASSERT_NE(to, std::string::npos) << "no end marker line";
    if (rewrite) {
      text.replace(from, to - from, place.list);
      writeText(place.file, text);
      continue;
    }
    EXPECT_EQ(text.substr(from, to - from), place.list) << "QUORVEX_WRITE_DOCS=1 writes the list afresh";
  }
  if (rewrite) GTEST_SKIP() << "the lists were written afresh";
}

}  // namespace
}  // namespace quorvex
