#include "engine/config_update.h"

#include <utility>

#include "engine/run_steps.h"
#include "toolkit/alerts.h"
#include "toolkit/fatal_stop.h"
#include "toolkit/file_checks.h"
#include "toolkit/open_file.h"
#include "toolkit/output.h"
#include "toolkit/prompts.h"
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
      return numberText(readRangedNumber(console, question.min, question.max));
    case AnswerKind::YesNo:
      // Shown in the colour that the "Option N." line left: LightGray.
      return askYesNo(console, question.prompt.front(), question.defaultKey) ? question.yes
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

OptionQuestion nameOption(std::int32_t option, std::string prompt, std::string defaultName,
                          std::size_t capacity) {
  OptionQuestion question;
  question.option = option;
  question.kind = AnswerKind::Name;
  question.prompt = {std::move(prompt)};
  question.value = std::move(defaultName);
  question.capacity = capacity;
  return question;
}

OptionQuestion numberOption(std::int32_t option, std::vector<std::string> prompt, std::int32_t min,
                            std::int32_t max) {
  OptionQuestion question;
  question.option = option;
  question.kind = AnswerKind::Number;
  question.prompt = std::move(prompt);
  question.min = min;
  question.max = max;
  return question;
}

OptionQuestion yesNoOption(std::int32_t option, std::string question, char defaultKey,
                           std::string yes, std::string no) {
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

std::string askOption(Console& console, const OptionQuestion& question) {
  if (question.kind != AnswerKind::Fixed) {
    writeLineColored(console, Colour::LightGray, "Option " + plainNumberText(question.option) + ".");
  }
  return cutText(answerOf(console, question), question.capacity);
}

ConfigInsertion askInsertion(Console& console, std::int32_t beforeLine, bool dropsOldLine,
                             const std::vector<OptionQuestion>& questions) {
  ConfigInsertion insertion;
  insertion.beforeLine = beforeLine;
  insertion.dropsOldLine = dropsOldLine;
  if (!questions.empty()) {
    insertion.firstOption = questions.front().option;
    insertion.lastOption = questions.back().option;
  }
  for (const auto& question : questions) insertion.values.push_back(askOption(console, question));
  return insertion;
}

bool runConfigUpdate(Host& host, std::string_view version,
                     const std::function<std::vector<ConfigInsertion>(Console&)>& askInsertions) {
  Console& console = host.console;
  if (FilePresence presence = checkFile(host.disk, kConfigFile); presence != FilePresence::Present) {
    reportNotFound(console, kConfigFile);
    // A configuration that is there but will not open keeps its old options: that is a failure.
    return presence == FilePresence::Missing;
  }
  writeBlankLine(console);
  writeLineColored(console, Colour::Magenta, kHeading);
  writeLineColored(console, Colour::Magenta, repeatText(kHeadingLength, kRuleCharacter));
  // Every answer is in memory before the file is touched, so a stop during the questions leaves
  // QUORVEX.CFG as it was.
  std::vector<ConfigInsertion> insertions = askInsertions(console);
  return updateConfig(host, version, insertions);
}

bool updateConfig(Host& host, std::string_view version,
                  const std::vector<ConfigInsertion>& insertions) {
  Console& console = host.console;
  Disk& disk = host.disk;
  writeColored(console, Colour::Green, "Updating ");
  writeColored(console, Colour::LightCyan, kConfigFile);
  writeColored(console, Colour::Green, " to ");
  writeColored(console, Colour::Yellow, version);
  writeColored(console, Colour::Green, " format...");

  // Declared before the open file, so that on a fatal stop TEMP.CFG is closed and then erased.
  TemporaryFile pending(disk, kTempConfigFile);
  OpenFile temp(disk);
  stopOnFileFailure(disk.create(kTempConfigFile, kConfigFile, temp.handle), "create", kTempConfigFile);
  pending.made();
  OpenFile config(disk);
  stopOnFileFailure(disk.open(kConfigFile, OpenMode::Read, config.handle), "open", kConfigFile);
  LineReader reader(disk, config.handle);
  LineWriter writer(disk, temp.handle);
  ConfigCopyResult copy =
      copyConfigWithInsertions(reader, kConfigFile, writer, kTempConfigFile, insertions);
  stopOnFileFailure(writer.flush(), "write", kTempConfigFile);
  // The close makes TEMP.CFG durable before QUORVEX.CFG is given up.
  stopOnFileFailure(temp.close(), "close", kTempConfigFile);
  stopOnFileFailure(config.close(), "close", kConfigFile);

  // QUORVEX.CFG is not erased ahead of the rename: the rename replaces it in one step, so its name
  // never stands for a missing or partial file. An unerasable file (read-only) keeps its name
  // taken, and the rename without replacing then fails: a fatal stop that leaves QUORVEX.CFG as it
  // was and takes TEMP.CFG away with it.
  bool erasable = disk.checkErasable(kConfigFile) == 0;
  if (!erasable) alertNoDelete(console, kConfigFile);
  stopOnFileFailure(disk.rename(kTempConfigFile, kConfigFile, erasable), "rename",
                    std::string(kTempConfigFile) + " to " + std::string(kConfigFile));
  pending.renamed();
  writeLineColored(console, Colour::White, " DONE.");

  for (const auto& insertion : copy.unwritten) reportUnwritten(console, insertion, copy.linesRead);
  // A delete alert followed by a rename that still worked (the file vanished in between) leaves the
  // alert on the screen: the run must not then end as if all went well.
  return copy.unwritten.empty() && erasable;
}

}  // namespace quorvex
