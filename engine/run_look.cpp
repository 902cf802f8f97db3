#include "engine/run_look.h"

#include <string>

#include "engine/room_figures.h"
#include "toolkit/alerts.h"
#include "toolkit/output.h"
#include "toolkit/prompts.h"
#include "toolkit/text.h"

namespace quorvex {

namespace {

constexpr std::string_view kDoesNotOpen = " is there but does not open for reading.";

// The alert of the operation that stopped the look at a file.
void alertFailedLook(Console& console, DiskOp op, std::string_view name) {
  switch (op) {
    case DiskOp::Size: return alertNoFileSize(console, name);
    case DiskOp::Close: return alertNoClose(console, name);
    case DiskOp::Seek: return alertNoSeek(console, 1, name);
    default: return alertNoRead(console, name);
  }
}

// Why a file's layout cannot be told, and what to do: the file is put back as it was before any run.
std::string undecidedText(const DataFileLook& look, const DataFileLayouts& layouts) {
  const std::string oldVersion(layouts.oldVersion);
  const std::string newVersion(layouts.newVersion);
  constexpr std::string_view kRestore = ": restore it from the backup.";
  switch (look.doubt) {
    case Doubt::NotNewRecords:
      return " has the size of whole " + newVersion + " records, but record " + std::to_string(look.refusedRecord) +
             " does not read as one" + std::string(kRestore);
    case Doubt::Alike:
      return " reads as " + oldVersion + " and as " + newVersion + " records alike, so its version cannot be told" +
             std::string(kRestore);
    case Doubt::NewWithPart:
      return " holds " + newVersion + " records and a part record of " + std::to_string(look.newPartBytes) +
             " bytes behind them" + std::string(kRestore);
    case Doubt::Neither:
      break;
  }
  return " holds bytes that read as neither " + oldVersion + " nor " + newVersion + " records" + std::string(kRestore);
}

}  // namespace

std::string refusalLine(std::uint64_t record, std::string_view name, const RangeViolation& refusal) {
  return "Record " + std::to_string(record) + " of " + std::string(name) + " holds " + std::to_string(refusal.value) +
         " in " + refusal.field + ", outside " + std::to_string(refusal.range.min) + ".." +
         std::to_string(refusal.range.max) + ".";
}

void reportFileProblem(Console& console, const LookedAtFile& file) {
  const DataFileLook& look = file.look;
  switch (look.state) {
    case FileState::Unreadable:
      writeColored(console, Colour::LightCyan, file.row.names.data);
      writeLineColored(console, Colour::LightRed, kDoesNotOpen);
      return;
    case FileState::OtherVersion:
      writeColored(console, Colour::LightCyan, file.row.names.data);
      writeLineColored(console, Colour::LightRed,
                       " is in neither " + std::string(file.row.layouts.oldVersion) + " nor " +
                           std::string(file.row.layouts.newVersion) + " format.");
      if (look.otherVersion != nullptr) writeLineColored(console, Colour::White, look.otherVersion->advice);
      return;
    case FileState::Refused:
      writeLineColored(console, Colour::LightRed, refusalLine(look.refusedRecord, file.row.names.data, *look.refusal));
      return;
    case FileState::Undecided:
      writeColored(console, Colour::LightCyan, file.row.names.data);
      writeLineColored(console, Colour::LightRed, undecidedText(look, file.row.layouts));
      return;
    case FileState::Failed:
      alertFailedLook(console, look.failedOp, file.row.names.data);
      return;
    case FileState::Hollow:
      writeColored(console, Colour::LightCyan, file.row.names.data);
      writeLineColored(console, Colour::LightRed,
                       " holds " + groupedNumber(look.size) + " bytes, but they take only " +
                           groupedNumber(look.allocated) +
                           " on the disk: most of it is holes, which no game writes. Restore it from the backup.");
      return;
    default:
      return;
  }
}

namespace {

// A file that is there but does not open cannot be told apart or checked, so it stops the run like
// one that cannot be converted.
bool isProblem(const DataFileLook& look) {
  return look.state == FileState::OtherVersion || look.state == FileState::Refused || look.state == FileState::Failed ||
         look.state == FileState::Unreadable || look.state == FileState::Undecided || look.state == FileState::Hollow;
}

std::string linesText(std::int32_t lines) { return plainNumberText(lines) + (lines == 1 ? " line" : " lines"); }

}  // namespace

bool reportConfigProblem(Console& console, const GameLook& look) {
  const ConfigLook& config = look.config;
  const ConfigRule& rule = look.configRule;
  if (config.presence == FilePresence::Unreadable) {
    writeColored(console, Colour::LightCyan, kConfigFile);
    writeLineColored(console, Colour::LightRed, kDoesNotOpen);
    return true;
  }
  if (config.presence != FilePresence::Present) return false;
  if (config.failed) {
    alertFailedLook(console, config.failedOp, kConfigFile);
    return true;
  }
  if (look.configAction == ConfigAction::AlreadyConverted || config.lines >= rule.linesNeeded) return false;
  writeColored(console, Colour::LightCyan, kConfigFile);
  const std::string needed = "the " + std::string(rule.version) + " options need at least ";
  if (config.ctrlZLine != 0) {
    writeLineColored(console, Colour::LightRed,
                     " ends at a Ctrl-Z on line " + plainNumberText(config.ctrlZLine) + ": " + needed +
                         linesText(rule.linesNeeded) + ".");
  } else {
    writeLineColored(console, Colour::LightRed,
                     " has only " + linesText(config.lines) + ": " + needed + plainNumberText(rule.linesNeeded) + ".");
  }
  return true;
}

void lookAtFiles(Disk& disk, std::span<LookedAtFile> files) {
  for (LookedAtFile& file : files) file.look = lookAtDataFile(disk, file.row.names.data, file.row.layouts);
}

bool reportProblems(Console& console, const GameLook& look) {
  bool any = false;
  for (const LookedAtFile& file : look.files) {
    if (!isProblem(file.look)) continue;
    reportFileProblem(console, file);
    any = true;
  }
  if (reportConfigProblem(console, look)) any = true;
  return any;
}

int endWithNothingChanged(Console& console) {
  writeBlankLine(console);
  writeLineColored(console, Colour::LightRed, "Nothing was changed.");
  pressAKey(console);
  return 1;
}

void reportAlreadyConverted(Console& console, std::string_view name, std::string_view version) {
  writeColored(console, Colour::LightCyan, name);
  writeLineColored(console, Colour::Green, " is already in " + std::string(version) + " format. Skipped.");
}

bool leftToConvert(const LookedAtFile& file) {
  const FileState state = file.look.state;
  return state == FileState::Old ||
         ((state == FileState::Empty || state == FileState::Short) && !inEveryVersion(file.look, file.row.layouts));
}

GameVersion gameVersionOf(std::span<const LookedAtFile> files) {
  bool old = false;
  bool converted = false;
  for (const LookedAtFile& file : files) {
    if (leftToConvert(file)) old = true;
    if (file.look.state == FileState::New) converted = true;
  }
  if (old) return converted ? GameVersion::Mixed : GameVersion::Old;
  return converted ? GameVersion::New : GameVersion::Neither;
}

bool somethingLeftToConvert(const GameLook& look) {
  for (const LookedAtFile& file : look.files) {
    if (leftToConvert(file)) return true;
  }
  return look.configAction == ConfigAction::Convert;
}

void passOverFilesOfEveryVersion(GameLook& look) {
  const bool nothingElse = !somethingLeftToConvert(look);
  for (LookedAtFile& file : look.files) file.passedOver = nothingElse && inEveryVersion(file.look, file.row.layouts);
}

namespace {

// The game has one version: a configuration whose data files are all new is converted with them.
// Otherwise its own lines decide where they can; where they cannot, it takes the new options with the
// run that converts the last data records still of the old version (whose commit puts them in
// together), and a game without records either way leaves it as it is.
ConfigAction configActionOf(const GameLook& look) {
  if (look.config.presence != FilePresence::Present) return ConfigAction::NotThere;
  const GameVersion version = gameVersionOf(look.files);
  if (version == GameVersion::New) return ConfigAction::AlreadyConverted;
  if (look.configTells) return look.config.marked ? ConfigAction::AlreadyConverted : ConfigAction::Convert;
  return version == GameVersion::Neither ? ConfigAction::LeftAsItIs : ConfigAction::Convert;
}

}  // namespace

ConfigRule configRuleOf(const ProgramPlan& plan) {
  return {plan.newVersion, linesNeeded(plan.options), fixedLines(plan.options)};
}

GameLook lookAtGame(Disk& disk, const ProgramPlan& plan) {
  GameLook look;
  for (const DataFileRow& row : plan.dataFiles) look.files.push_back({row, {}});
  lookAtFiles(disk, look.files);
  look.configRule = configRuleOf(plan);
  look.config = lookAtConfig(disk, kConfigFile, look.configRule.marks);
  look.configTells = !look.configRule.marks.empty();
  look.configAction = configActionOf(look);
  return look;
}


}  // namespace quorvex
