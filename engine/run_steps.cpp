#include "engine/run_steps.h"

#include <string>

#include "toolkit/file_checks.h"
#include "toolkit/output.h"
#include "toolkit/prompts.h"
#include "toolkit/text.h"

namespace quorvex {

namespace {
constexpr std::int16_t kTitleRuleLength = 51;
}  // namespace

void showStartScreen(Console& console, std::string_view program, std::string_view from, std::string_view to) {
  const std::string rule = repeatText(kTitleRuleLength, kRuleCharacter);
  clearScreen(console);
  writeBlankLine(console);
  writeLineColored(console, Colour::LightMagenta, rule);
  writeColored(console, Colour::Magenta, " Quorvex " + std::string(program) + ", version ");
  writeColored(console, Colour::LightBlue, from);
  writeColored(console, Colour::Magenta, "  to  ");
  writeLineColored(console, Colour::Yellow, to);
  writeLineColored(console, Colour::LightMagenta, rule);
  writeBlankLine(console);
}

bool confirmRun(Console& console, std::string_view intro, std::span<const std::string_view> files) {
  writeLineColored(console, Colour::LightGreen, intro);
  for (std::string_view file : files) writeLineColored(console, Colour::LightCyan, " " + std::string(file));
  writeBlankLine(console);
  writeBlankLine(console);
  writeLineColored(console, Colour::LightRed, "You should backup your Quorvex game (all files) before proceeding.");
  writeLineColored(console, Colour::Green, "");
  if (!askYesNo(console, "Go ahead with Conversion", 'N')) {
    writeBlankLine(console);
    writeLineColored(console, Colour::LightRed, "Aborted.");
    return false;
  }
  clearScreen(console);
  writeBlankLine(console);
  return true;
}

void reportNotFound(Console& console, std::string_view name) {
  writeColored(console, Colour::LightCyan, name);
  writeLineColored(console, Colour::LightRed, " not found. Skipped.");
}

void writeProgressLine(Console& console, std::string_view action, std::string_view name, std::string_view version) {
  writeColored(console, Colour::Green, std::string(action) + " ");
  writeColored(console, Colour::LightCyan, name);
  writeColored(console, Colour::Green, " to ");
  writeColored(console, Colour::Yellow, version);
  writeColored(console, Colour::Green, " format...");
}

FilePresence reportIfNotFound(Host& host, std::string_view name) {
  FilePresence presence = checkFile(host.disk, name);
  if (presence != FilePresence::Present) reportNotFound(host.console, name);
  return presence;
}

FileOutcome convertAsFound(Host& host, const LookedAtFile& file, const DataFilePass& pass, std::string_view version,
                           const PassOver& passOver) {
  switch (file.look.state) {
    case FileState::Missing:
      reportNotFound(host.console, file.names.data);
      return FileOutcome::NotFound;
    case FileState::Unreadable:
      reportNotFound(host.console, file.names.data);
      return FileOutcome::Unreadable;
    case FileState::New:
      reportAlreadyConverted(host.console, file.names.data, version);
      if (passOver) passOver(file.look);
      return FileOutcome::PassedOver;
    case FileState::Empty:
    case FileState::Short:
      // A file of every version holds no record to pass on.
      if (!file.passedOver) break;
      reportAlreadyConverted(host.console, file.names.data, version);
      return FileOutcome::PassedOver;
    default:
      break;
  }
  writeProgressLine(host.console, "Converting", file.names.data, version);
  switch (convertDataFile(host, pass)) {
    case PassOutcome::Replaced: return FileOutcome::Converted;
    case PassOutcome::ReplacedAfterAlert: return FileOutcome::ConvertedAfterAlert;
    case PassOutcome::LeftUnchanged: break;
  }
  return FileOutcome::LeftUnchanged;
}

bool cleanOutcome(FileOutcome outcome) {
  return outcome == FileOutcome::NotFound || outcome == FileOutcome::PassedOver || outcome == FileOutcome::Converted;
}

PlayerFilesOutcome convertPlayerFiles(Host& host, std::string_view version, std::span<const LookedAtFile> files,
                                      std::span<std::uint8_t> input, std::span<std::uint8_t> output,
                                      const RecordConversion& convert, const PassOver& passOver,
                                      const ChunkedConversion& chunked) {
  PlayerFilesOutcome outcome;
  // A player file whose records stay unconverted: the codes it would have drawn and the text tails
  // its last record would have left are not known, so a file after it waits for the run that
  // converts it, and then comes out as after one uninterrupted run.
  const LookedAtFile* unconverted = nullptr;
  for (const LookedAtFile& file : files) {
    if (unconverted != nullptr && file.look.state == FileState::Old && file.look.records > 0) {
      writeColored(host.console, Colour::LightCyan, file.names.data);
      writeLineColored(host.console, Colour::LightRed,
                       " left unchanged: " + std::string(unconverted->names.data) + " has to be converted first.");
      outcome.npcFileMissing = false;
      outcome.failed = true;
      outcome.oldRecordsLeft = true;
      continue;
    }
    const DataFilePass pass{std::string(file.names.data), std::string(file.names.temporary), input, output, convert,
                            PassForm::Player, false, chunked};
    const FileOutcome done = convertAsFound(host, file, pass, version, passOver);
    // Set for each file, so that after both it tells whether the non-player characters were there.
    outcome.npcFileMissing = done == FileOutcome::NotFound || done == FileOutcome::Unreadable;
    if (!cleanOutcome(done)) outcome.failed = true;
    if ((done == FileOutcome::Converted || done == FileOutcome::ConvertedAfterAlert) && file.look.records > 0) {
      outcome.convertedRecords = true;
    }
    if ((done == FileOutcome::LeftUnchanged && file.look.records > 0) || done == FileOutcome::Unreadable) {
      outcome.oldRecordsLeft = true;
      unconverted = &file;
    }
  }
  return outcome;
}

int finishRun(Console& console, bool failed) {
  writeBlankLine(console);
  writeBlankLine(console);
  if (failed) {
    writeLineColored(console, Colour::White, "Something went wrong! Replace your backup and repeat the process.");
    writeLineColored(console, Colour::White, "Read the update docs carefully before attempting to run this program.");
    writeLineColored(console, Colour::White, "You might be trying to upgrade an too old version of Quorvex.");
    writeBlankLine(console);
  } else {
    writeLineColored(console, Colour::White, std::string(kTitleRuleLength, '*'));
    writeLineColored(console, Colour::Yellow, "DONE!");
    writeColored(console, Colour::Green, "You should view the file ");
    writeColored(console, Colour::LightCyan, "README!");
    writeLineColored(console, Colour::Green, ", before doing anything else.");
    writeBlankLine(console);
    writeBlankLine(console);
    writeLineColored(console, Colour::White, "If you plan to allow the NPCs to marry and have kids then you");
    writeLineColored(console, Colour::White, "should reset the NPC data file through the editor.exe program.");
    writeLineColored(console, Colour::White, "You should do this because otherwise there will be a shortage of female");
    writeLineColored(console, Colour::White, "NPC's (Unless you create the females manually).");
    writeBlankLine(console);
    writeBlankLine(console);
  }
  pressAKey(console);
  return failed ? 1 : 0;
}

}  // namespace quorvex
