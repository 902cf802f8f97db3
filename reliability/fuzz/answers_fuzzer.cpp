// Both programs' whole runs with arbitrary answers. The first byte picks the program; the rest,
// split at line feeds, is its answers file. Every run ends: by its answers, by a line that answers
// a Y/N question with neither Y nor N, or by the fatal stop at the end of the input.
//
// Answers never touch a data file: a declined or refused run leaves every file as it was, a completed run
// leaves the data files exactly as the run with the usual answers does, and a run stopped by the
// end of its input leaves each file as it was or completely converted, and QUORVEX.CFG as it was.
// The options' lines of a rewritten QUORVEX.CFG hold no control character and no more than the
// option's capacity, a number option's line a number of its range written with thousands commas,
// and every other line is where the mapping puts it.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "converter/converter_plan.h"
#include "engine/program_run.h"
#include "reliability/fuzz/fuzz_check.h"
#include "reliability/game_files.h"
#include "testsupport/scripted_console.h"
#include "testsupport/set_clock.h"
#include "toolkit/fatal_stop.h"
#include "upgrader/upgrader_plan.h"

using namespace quorvex::testsupport;

namespace quorvex::reliability {
namespace {

constexpr std::string_view kConfig = "QUORVEX.CFG";

struct Run {
  int status = -1;
  std::string text;
  GameFiles files;
};

// The lines of the new QUORVEX.CFG that hold the options of a plan's table: option N on line N.
std::set<int> optionLinesOf(const ProgramPlan& plan) {
  std::set<int> lines;
  for (const OptionInsertion& insertion : plan.options) {
    for (const OptionQuestion& question : insertion.questions) lines.insert(question.option);
  }
  return lines;
}

// The number questions of a plan's table, by the line of their option.
std::map<int, const OptionQuestion*> numberQuestionsOf(const ProgramPlan& plan) {
  std::map<int, const OptionQuestion*> questions;
  for (const OptionInsertion& insertion : plan.options) {
    for (const OptionQuestion& question : insertion.questions) {
      if (question.kind == AnswerKind::Number) questions[question.option] = &question;
    }
  }
  return questions;
}

// Whether a line holds a number from min to max (both 0 or more) as the configuration writes it:
// decimal digits without a leading zero, a comma in front of every third one from the right.
bool isWrittenNumber(const std::string& line, std::int32_t min, std::int32_t max) {
  std::string digits;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const std::size_t fromRight = line.size() - i;
    const bool commaHere = fromRight % 4 == 0;
    if (commaHere != (line[i] == ',')) return false;
    if (!commaHere) {
      if (line[i] < '0' || line[i] > '9') return false;
      digits.push_back(line[i]);
    }
  }
  if (digits.empty() || digits.size() > 10 || (digits.size() > 1 && digits[0] == '0')) return false;
  const long long value = std::stoll(digits);
  return value >= min && value <= max;
}

struct Program {
  const ProgramPlan& plan;
  sample::GameVersion version;
  std::set<int> optionLines;  // the lines of the new QUORVEX.CFG that hold answers
  std::map<int, const OptionQuestion*> numberQuestions;
  GameFiles before;
  GameFiles after;  // the run with the usual answers

  Program(const ProgramPlan& plan, sample::GameVersion version, const std::vector<std::string>& usualAnswers)
      : plan(plan), version(version), optionLines(optionLinesOf(plan)), numberQuestions(numberQuestionsOf(plan)) {
    sample::SampleOptions options;
    options.version = version;
    options.seed = 5;
    options.players = 2;
    options.npcs = 1;
    options.mail = 1;
    options.quests = 1;
    options.drinks = 1;
    options.market = 1;
    options.wanted = 1;
    before = sampleGame(options);
    const Run usual = runWith(usualAnswers);
    FUZZ_CHECK(usual.status == 0, "the usual answers end with status %d", usual.status);
    after = usual.files;
  }

  Run runWith(const std::vector<std::string>& answers) const {
    MemoryDisk disk;
    putOnDisk(disk, before);
    ScriptedConsole console(answers);
    SetClock clock(CalendarDate{2031, 3, 9});
    Host host{console, disk, clock};
    Run result;
    result.status = runWithFatalStop(console, [&] { return runProgram(host, plan); });
    result.text = console.text();
    for (const std::string& name : disk.fileNames()) result.files[name] = *disk.contents(name);
    return result;
  }
};

const Program& converter() {
  static const Program program(converterPlan(), sample::GameVersion::V017, converterAnswers());
  return program;
}

const Program& upgrader() {
  static const Program program(upgraderPlan(), sample::GameVersion::V019, upgraderAnswers());
  return program;
}

std::vector<std::string> crLfLines(const Bytes& bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      lines.push_back(line);
      line.clear();
      ++i;
    } else {
      line.push_back(static_cast<char>(bytes[i]));
    }
  }
  FUZZ_CHECK(line.empty(), "QUORVEX.CFG ends without a line end");
  return lines;
}

void checkConfig(const Program& program, const Bytes& config) {
  const std::vector<std::string> usual = crLfLines(program.after.at(std::string(kConfig)));
  const std::vector<std::string> lines = crLfLines(config);
  FUZZ_CHECK(lines.size() == usual.size(), "QUORVEX.CFG has %zu lines, the usual run gives %zu", lines.size(),
             usual.size());
  for (std::size_t n = 1; n <= lines.size(); ++n) {
    const std::string& line = lines[n - 1];
    if (program.optionLines.count(static_cast<int>(n)) == 0) {
      FUZZ_CHECK(line == usual[n - 1], "line %zu of QUORVEX.CFG moved", n);
      continue;
    }
    const std::size_t capacity = n == 196 && program.version == sample::GameVersion::V019 ? 20 : 40;
    FUZZ_CHECK(line.size() <= capacity, "option line %zu holds %zu characters", n, line.size());
    for (char c : line) {
      const auto code = static_cast<unsigned char>(c);
      FUZZ_CHECK(code >= 32 && code != 127, "option line %zu holds control character %d", n, code);
    }
    const auto number = program.numberQuestions.find(static_cast<int>(n));
    if (number != program.numberQuestions.end()) {
      FUZZ_CHECK(isWrittenNumber(line, number->second->min, number->second->max),
                 "option line %zu holds \"%s\", not a number from %d to %d", n, line.c_str(), number->second->min,
                 number->second->max);
    }
  }
}

}  // namespace
}  // namespace quorvex::reliability

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvex::reliability;
  if (size == 0) return 0;
  const Program& program = data[0] % 2 == 0 ? converter() : upgrader();
  std::vector<std::string> answers;
  std::string line;
  for (std::size_t i = 1; i < size; ++i) {
    if (data[i] == '\n') {
      answers.push_back(line);
      line.clear();
    } else {
      line.push_back(static_cast<char>(data[i]));
    }
  }
  if (!line.empty()) answers.push_back(line);

  const Run run = program.runWith(answers);
  const int status = run.status;
  const std::string& text = run.text;
  const GameFiles& files = run.files;
  if (status == 100) {
    FUZZ_CHECK(text.ends_with("Runtime error 100 at read of console input.\n"), "status 100 without its line");
    FUZZ_CHECK(files.at("QUORVEX.CFG") == program.before.at("QUORVEX.CFG"), "a stopped run changed QUORVEX.CFG");
    for (const auto& [name, bytes] : program.before) {
      if (name == "QUORVEX.CFG") continue;
      auto now = files.find(name);
      if (now == files.end()) {
        FUZZ_CHECK(program.after.count(name) == 0, "%s is missing", name.c_str());
        continue;
      }
      FUZZ_CHECK(now->second == bytes || now->second == program.after.at(name), "%s is neither old nor new",
                 name.c_str());
    }
    return 0;
  }
  if (status == 1) {
    // A line at a Y/N question that is neither Y, N nor empty stops the run where it stands.
    FUZZ_CHECK(text.find(" of the answers gives neither Y nor N for ") != std::string::npos &&
                   text.ends_with(".\n\nNothing was changed.\n*Press a key*\n"),
               "status 1 without the line that answers no Y/N question");
    FUZZ_CHECK(files == program.before, "a run stopped at a Y/N question changed a file");
    return 0;
  }
  FUZZ_CHECK(status == 0, "a run with a complete installation ends with status %d", status);
  // An answer may hold any text, "Aborted." or "DONE!" too, and is echoed: only the end of the
  // screen tells how the run ended.
  if (text.ends_with("\nAborted.\n")) {
    FUZZ_CHECK(files == program.before, "a declined run changed a file");
    return 0;
  }
  FUZZ_CHECK(text.ends_with("DONE!\nYou should view the file README!, before doing anything else.\n\n\n"
                            "If you plan to allow the NPCs to marry and have kids then you\n"
                            "should reset the NPC data file through the editor.exe program.\n"
                            "You should do this because otherwise there will be a shortage of female\n"
                            "NPC's (Unless you create the females manually).\n\n\n*Press a key*\n"),
             "a completed run without the success verdict");
  for (const auto& [name, bytes] : program.after) {
    if (name == "QUORVEX.CFG") continue;
    FUZZ_CHECK(files.count(name) != 0 && files.at(name) == bytes, "%s differs from the usual run's", name.c_str());
  }
  FUZZ_CHECK(files.size() == program.after.size(), "a completed run left other files than the usual run");
  checkConfig(program, files.at("QUORVEX.CFG"));
  return 0;
}
