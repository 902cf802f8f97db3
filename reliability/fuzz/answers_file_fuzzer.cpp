// An answers file by option number of any bytes, against either program's questions (the first
// byte picks the program). The file is refused with a line of it and a reason, or every value it
// gives is one its question takes: the questions it answers then read nothing from the console,
// each value is what the same line typed gives, within the option's capacity and without a
// control character, and the file written from those answers reads back to the same values.
#include <cstdint>
#include <string>
#include <vector>

#include "converter/converter_plan.h"
#include "engine/config_update.h"
#include "engine/option_answers.h"
#include "reliability/fuzz/fuzz_check.h"
#include "testsupport/scripted_console.h"
#include "upgrader/upgrader_plan.h"

using namespace quorvex;

namespace {

std::vector<ConfigInsertion> answeredBy(const OptionTable& table, const PresetAnswers& preset) {
  testsupport::ScriptedConsole console;
  std::vector<ConfigInsertion> insertions;
  for (const OptionInsertion& insertion : table) insertions.push_back(askInsertion(console, insertion, preset));
  FUZZ_CHECK(console.answersLeft() == 0, "a preset question read the console");
  return insertions;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const OptionTable& table = data[0] % 2 == 0 ? converterPlan().options : upgraderPlan().options;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  AnswersParsed parsed = parseAnswers(text, table);
  if (parsed.wrongLine != 0) {
    std::size_t lines = 1;
    for (char c : text) lines += c == '\n';
    FUZZ_CHECK(parsed.wrongLine <= lines, "line %zu of a file of %zu lines", parsed.wrongLine, lines);
    FUZZ_CHECK(!parsed.wrong.empty(), "a refusal without its reason");
    FUZZ_CHECK(parsed.answers.values.empty(), "a refused file gave answers");
    return 0;
  }
  parsed.answers.defaults = true;
  const std::vector<ConfigInsertion> insertions = answeredBy(table, parsed.answers);
  for (std::size_t i = 0; i < table.size(); ++i) {
    for (std::size_t q = 0; q < table[i].questions.size(); ++q) {
      const OptionQuestion& question = table[i].questions[q];
      const std::string& value = insertions[i].values[q];
      FUZZ_CHECK(value.size() <= question.capacity, "option %d holds %zu characters", question.option, value.size());
      for (char c : value) {
        const auto code = static_cast<unsigned char>(c);
        FUZZ_CHECK(code >= 32 && code != 127, "option %d holds control character %d", question.option, code);
      }
      const std::optional<std::string> line = parsed.answers.answerFor(question);
      if (question.kind != AnswerKind::Fixed && line) {
        FUZZ_CHECK(answerFromLine(question, *line).value == value, "option %d is not what its line gives",
                   question.option);
      }
    }
  }
  AnswersParsed again = parseAnswers(answersText("fuzzed", table, insertions), table);
  FUZZ_CHECK(again.wrongLine == 0, "the saved answers are refused at line %zu: %s", again.wrongLine,
             again.wrong.c_str());
  again.answers.defaults = true;
  const std::vector<ConfigInsertion> reread = answeredBy(table, again.answers);
  for (std::size_t i = 0; i < table.size(); ++i) {
    FUZZ_CHECK(reread[i].values == insertions[i].values, "the saved answers give other values");
  }
  return 0;
}
