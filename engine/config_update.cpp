#include "engine/config_update.h"

#include "engine/run_steps.h"
#include "toolkit/alerts.h"
#include "toolkit/fatal_stop.h"
#include "toolkit/open_file.h"
#include "toolkit/output.h"
#include "toolkit/prompts.h"
#include "toolkit/replacement.h"
#include "toolkit/text.h"

namespace quorvex {

namespace {

constexpr std::string_view kHeading = "New/Changed Editor Option(s) for this Version";
constexpr std::int16_t kHeadingLength = 45;

void writePromptLines(Console& console, const std::vector<std::string>& prompt) {
  for (const auto& line : prompt) writeLineColored(console, Colour::Green, line);
}

std::string typedOrDefault(Console& console, const std::string& defaultValue) {
  std::string typed = readLine(console);
  return typed.empty() ? defaultValue : typed;
}

std::string answerOf(Console& console, const OptionQuestion& question) {
  switch (question.kind) {
    case AnswerKind::Name:
      writePromptLines(console, question.prompt);
      writeColored(console, Colour::Green, ":");
      return typedOrDefault(console, question.value);
    case AnswerKind::Number:
      writePromptLines(console, question.prompt);
      writeColored(console, Colour::Green, ":");
      // An empty answer takes the default the prompt names, written as if it had been typed.
      return numberText(readRangedNumber(console, question.min, question.max, question.defaultNumber));
    case AnswerKind::YesNo:
      // Shown in the colour that the "Option N." line left: LightGray.
      return askYesNo(console, question.prompt.front(), question.defaultKey,
                      "option " + plainNumberText(question.option))
                 ? question.yes
                 : question.no;
    case AnswerKind::Colour:
      writePromptLines(console, question.prompt);
      showColourList(console);
      writeColored(console, Colour::Green, "Type color [" + question.value + "] :");
      return typedOrDefault(console, question.value);
    case AnswerKind::Fixed:
      break;
  }
  return question.value;
}

// The answer a default stands for, as the operator would type it.
std::string typedDefault(const OptionQuestion& question) {
  if (question.kind == AnswerKind::Number) return plainNumberText(question.defaultNumber);
  return question.value;
}

// An option answered beforehand: its question as asked, and the answer where a typed one shows.
// The answer was checked against the question's rules when the file was read.
std::string presetAnswerOf(Console& console, const OptionQuestion& question, const std::string& given) {
  const OptionAnswer answer = answerFromLine(question, given);
  const std::string value = answer.value.value_or(question.value);
  const std::string shown = given.empty() ? typedDefault(question) : given;
  switch (question.kind) {
    case AnswerKind::Name:
    case AnswerKind::Number:
      writePromptLines(console, question.prompt);
      writeColored(console, Colour::Green, ":");
      break;
    case AnswerKind::YesNo:
      showYesNoAnswered(console, question.prompt.front(), question.defaultKey, value == question.yes);
      return value;
    case AnswerKind::Colour:
      writePromptLines(console, question.prompt);
      showColourList(console);
      writeColored(console, Colour::Green, "Type color [" + question.value + "] :");
      break;
    case AnswerKind::Fixed:
      return question.value;
  }
  console.write(shown);
  console.endLine();
  return value;
}

std::string optionsText(const ConfigInsertion& insertion) {
  if (insertion.firstOption == insertion.lastOption) {
    return "Option " + plainNumberText(insertion.firstOption);
  }
  return "Options " + plainNumberText(insertion.firstOption) + " to " +
         plainNumberText(insertion.lastOption);
}

void reportUnwritten(Console& console, const ConfigInsertion& insertion, std::int32_t linesRead) {
  writeLineColored(console, Colour::LightRed,
                   optionsText(insertion) + " not written: " + std::string(kConfigFile) +
                       " has only " + plainNumberText(linesRead) +
                       (linesRead == 1 ? " line." : " lines."));
}

}  // namespace

std::string askOption(Console& console, const OptionQuestion& question, const PresetAnswers& preset) {
  if (question.kind == AnswerKind::Fixed) return cutText(question.value, question.capacity);
  writeLineColored(console, Colour::LightGray, "Option " + plainNumberText(question.option) + ".");
  if (const std::optional<std::string> given = preset.answerFor(question)) {
    return cutText(presetAnswerOf(console, question, *given), question.capacity);
  }
  const std::string answer = answerOf(console, question);
  std::string kept = cutText(answer, question.capacity);
  // The operator sees what the option keeps of a name longer than its field, in whole characters.
  if (kept.size() < answer.size()) {
    writeLineColored(console, Colour::White,
                     "Only " + plainNumberText(static_cast<std::int32_t>(question.capacity)) +
                         " bytes fit: option " + plainNumberText(question.option) + " keeps \"" + kept + "\".");
  }
  return kept;
}

bool endOfAnswers(const FatalStop& stop) { return stop.code() == kReadPastEnd && stop.where() == kEndOfInputWhere; }

ConfigInsertion askInsertion(Console& console, const OptionInsertion& table, const PresetAnswers& preset) {
  ConfigInsertion insertion;
  insertion.beforeLine = table.beforeLine;
  insertion.dropsOldLine = table.dropsOldLine;
  if (!table.questions.empty()) {
    insertion.firstOption = table.questions.front().option;
    insertion.lastOption = table.questions.back().option;
  }
  for (const auto& question : table.questions) {
    try {
      insertion.values.push_back(askOption(console, question, preset));
    } catch (const FatalStop& stop) {
      // Answers that run out end the run here, before anything has changed: the line says where.
      if (endOfAnswers(stop)) {
        console.endOpenLine();
        writeLineColored(console, Colour::LightRed,
                         "The answers ended at option " + plainNumberText(question.option) + ": nothing was changed.");
      }
      throw;
    }
  }
  return insertion;
}

namespace {

// The heading and every question, the answers kept in memory: a stop during the questions leaves
// every file as it was.
std::vector<ConfigInsertion> askOptions(Console& console, const OptionTable& table, const PresetAnswers& preset) {
  writeBlankLine(console);
  writeLineColored(console, Colour::Magenta, kHeading);
  writeLineColored(console, Colour::Magenta, repeatText(kHeadingLength, kRuleCharacter));
  std::vector<ConfigInsertion> insertions;
  for (const OptionInsertion& insertion : table) insertions.push_back(askInsertion(console, insertion, preset));
  return insertions;
}

struct WrittenConfig {
  std::unique_ptr<Replacement> replacement;
  ConfigCopyResult copy;
};

// TEMP.CFG written whole and made durable, under the progress line, which stays open.
WrittenConfig writeTemporaryConfig(Host& host, std::string_view version,
                                   const std::vector<ConfigInsertion>& insertions) {
  Disk& disk = host.disk;
  writeProgressLine(host.console, "Updating", kConfigFile, version);
  auto replacement = std::make_unique<Replacement>(disk, kConfigFile, kTempConfigFile);
  stopOnFileFailure(replacement->create(), "create", kTempConfigFile);
  OpenFile config(disk);
  stopOnFileFailure(disk.open(kConfigFile, OpenMode::Read, config.handle), "open", kConfigFile);
  LineReader reader(disk, config.handle);
  LineWriter writer(disk, replacement->handle());
  ConfigCopyResult copy = copyConfigWithInsertions(reader, kConfigFile, writer, kTempConfigFile, insertions);
  stopOnFileFailure(writer.flush(), "write", kTempConfigFile);
  // The close makes TEMP.CFG durable before QUORVEX.CFG is given up.
  stopOnFileFailure(replacement->close(), "close", kTempConfigFile);
  stopOnFileFailure(config.close(), "close", kConfigFile);
  return {std::move(replacement), std::move(copy)};
}

void reportAllUnwritten(Console& console, const ConfigCopyResult& copy) {
  for (const auto& insertion : copy.unwritten) reportUnwritten(console, insertion, copy.linesRead);
}

}  // namespace

PreparedConfig prepareConfigUpdate(Host& host, std::string_view version, const OptionTable& table,
                                   const PresetAnswers& preset) {
  std::vector<ConfigInsertion> insertions = askOptions(host.console, table, preset);
  WrittenConfig written = writeTemporaryConfig(host, version, insertions);
  writeLineColored(host.console, Colour::White, " DONE.");
  reportAllUnwritten(host.console, written.copy);
  return {std::move(written.replacement), written.copy.unwritten.empty(), std::move(insertions)};
}

bool runConfigUpdate(Host& host, std::string_view version, const OptionTable& table) {
  return updateConfig(host, version, askOptions(host.console, table, {}));
}

bool updateConfig(Host& host, std::string_view version, const std::vector<ConfigInsertion>& insertions) {
  Console& console = host.console;
  WrittenConfig written = writeTemporaryConfig(host, version, insertions);
  // QUORVEX.CFG is not erased ahead of the rename: the rename replaces it in one step, so its name
  // never stands for a missing or partial file. An unerasable QUORVEX.CFG (read-only) keeps its name
  // taken, and the rename without replacing then fails: a fatal stop that leaves QUORVEX.CFG as it
  // was and takes TEMP.CFG away with it.
  const bool erasable = written.replacement->erasable();
  if (!erasable) alertNoDelete(console, kConfigFile);
  stopOnFileFailure(written.replacement->replace(erasable), "rename",
                    std::string(kTempConfigFile) + " to " + std::string(kConfigFile));
  writeLineColored(console, Colour::White, " DONE.");
  reportAllUnwritten(console, written.copy);
  // A delete alert followed by a rename that still worked (the file vanished in between) leaves the
  // alert on the screen: the run must not then end as if all went well.
  return written.copy.unwritten.empty() && erasable;
}

}  // namespace quorvex
