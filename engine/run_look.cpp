#include "engine/run_look.h"

#include <algorithm>
#include <optional>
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
  // An operation without a case of its own is told as a failed read.
  switch (op) {
    case DiskOp::Size: return alertNoFileSize(console, name);
    case DiskOp::Close: return alertNoClose(console, name);
    case DiskOp::Seek: return alertNoSeek(console, 1, name);
    default: return alertNoRead(console, name);
  }
}

std::string recordsText(std::uint64_t records, std::string_view version) {
  return groupedNumber(records) + " " + std::string(version) + (records == 1 ? " record" : " records");
}

std::string bytesText(std::uint64_t bytes) { return groupedNumber(bytes) + (bytes == 1 ? " byte" : " bytes"); }

// What the look found in a file whose version it could not tell, on the file's own line.
std::string doubtText(const DataFileLook& look, const DataFileLayouts& layouts) {
  const std::string oldVersion(layouts.oldVersion);
  const std::string newVersion(layouts.newVersion);
  switch (look.doubt) {
    case Doubt::NotNewRecords:
      return " has the size of whole " + newVersion + " records, but record " + std::to_string(look.refusedRecord) +
             " does not read as one.";
    case Doubt::Alike: return " reads as " + oldVersion + " and as " + newVersion + " records alike.";
    case Doubt::NewWithPart:
      if (look.newRecords == 0) {
        return " holds " + bytesText(look.newPartBytes) + ", a part of one " + newVersion + " record.";
      }
      return " holds " + recordsText(look.newRecords, newVersion) + " and a part record of " +
             bytesText(look.newPartBytes) + " behind them.";
    case Doubt::NotOldOnItsOwn:
      if (look.alsoReadsAsNew) {
        return " reads as " + oldVersion + " records and as " + newVersion + " records with a part record.";
      }
      if (look.records == 0) return " holds " + bytesText(look.partBytes) + ", less than one " + oldVersion + " record.";
      if (look.partBytes != 0) {
        return " holds " + recordsText(look.records, oldVersion) + " and a part record of " +
               bytesText(look.partBytes) + " behind them.";
      }
      return " has the size of whole " + oldVersion + " records, but they do not all read as " + oldVersion +
             " records.";
    case Doubt::NewInOldGame: return " holds whole " + newVersion + " records.";
    case Doubt::Neither: break;
  }
  return " reads as neither " + oldVersion + " nor " + newVersion + " records.";
}

// Where the game's version came from, as a line names it: "QUORVEX.VER says the game is 0.18".
std::string sourceText(const GameJudgement& judgement) {
  switch (judgement.from) {
    case VersionFrom::Stamp: return std::string(kStampFile) + " says the game is " + judgement.version;
    case VersionFrom::Declared: return "--game-version says the game is " + judgement.version;
    default: return "Every other file that can tell reads as " + judgement.version;
  }
}

// The way forward for a file in doubt, against the game's version.
std::string wayForward(const LookedAtFile& file, const GameJudgement& judgement) {
  const DataFileLook& look = file.look;
  const DataFileLayouts& layouts = file.row.layouts;
  const std::string oldVersion(layouts.oldVersion);
  const std::string newVersion(layouts.newVersion);
  if (!judgement.decided()) return "";
  const std::string source = sourceText(judgement);
  if (judgement.isNew && look.doubt == Doubt::NewWithPart && look.newRecords > 0) {
    const std::string cut = "cut it to its " + groupedNumber(look.newRecords) + " whole records (" +
                            bytesText(look.newRecords * layouts.newSize) + ")";
    // A file of new records in a game that its own stamp says is new cannot be the old file, which a
    // backup keeps.
    if (judgement.from == VersionFrom::Stamp) {
      return source + ", and no run writes a part record: it is not the " + oldVersion +
             " file. Restore it from the backup, or " + cut + ", and run again.";
    }
    return source + ", and no run writes a part record: " + cut + " and run again.";
  }
  if (judgement.isNew) {
    return source + ": a file put back from before the run is converted only when it holds whole " + oldVersion +
           " records that read as such. If this file is from before the run, put back every file of the game "
           "from then, " + std::string(kStampFile) + " among them (--restore does), and run again.";
  }
  if (look.doubt == Doubt::NewInOldGame) {
    if (judgement.from == VersionFrom::Declared) {
      return source + ". Run without --game-version to have the game judged by its files.";
    }
    return source + ". If the game is " + newVersion + ", run with --game-version=" + newVersion + ".";
  }
  return source + ". If this file is of " + oldVersion + " too, run with --game-version=" + oldVersion +
         ": it is then converted as " + oldVersion + " records.";
}

}  // namespace

void writeWrapped(Console& console, Colour colour, std::string_view text) {
  constexpr std::size_t kWidth = 80;
  while (text.size() > kWidth) {
    std::size_t cut = text.rfind(' ', kWidth);
    if (cut == std::string_view::npos || cut == 0) cut = text.find(' ', kWidth);
    if (cut == std::string_view::npos) break;
    writeLineColored(console, colour, text.substr(0, cut));
    text.remove_prefix(cut + 1);
  }
  writeLineColored(console, colour, text);
}

// The record number is printed as it is passed, with nothing added, so the caller decides whether
// counting starts at 0 or 1.
std::string refusalLine(std::uint64_t record, std::string_view name, const RangeViolation& refusal) {
  return "Record " + std::to_string(record) + " of " + std::string(name) + " holds " + std::to_string(refusal.value) +
         " in " + refusal.field + ", outside " + std::to_string(refusal.range.min) + ".." +
         std::to_string(refusal.range.max) + ".";
}

void reportFileProblem(Console& console, const LookedAtFile& file, const GameJudgement& judgement) {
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
    case FileState::Undecided: {
      writeColored(console, Colour::LightCyan, file.row.names.data);
      writeLineColored(console, Colour::LightRed, doubtText(look, file.row.layouts));
      const std::string way = wayForward(file, judgement);
      if (!way.empty()) writeWrapped(console, Colour::White, way);
      return;
    }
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
    case FileState::Oversized:
      writeColored(console, Colour::LightCyan, file.row.names.data);
      writeLineColored(console, Colour::LightRed,
                       " holds " + groupedNumber(look.size) + " bytes: converted, they would take " +
                           groupedNumber(look.converted) + ", more than the " + groupedNumber(look.freeBytes) +
                           " free on its disk. Make room there, or restore it from the backup.");
      return;
    default:
      return;
  }
}

namespace {

// Only exactly 1 takes the singular, so a count of 0 reads as "lines".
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
  // From here on the file must be present; one that is simply not there is no problem, and the run
  // goes on without it.
  if (config.presence != FilePresence::Present) return false;
  if (config.failed) {
    alertFailedLook(console, config.failedOp, kConfigFile);
    return true;
  }
  // A file that already holds the options is not measured. Any other needs at least `linesNeeded`
  // lines, one that is LeftAsItIs included: with 40 needed, 40 lines pass and 39 are reported.
  if (look.configAction == ConfigAction::AlreadyConverted || config.lines >= rule.linesNeeded) return false;
  writeColored(console, Colour::LightCyan, kConfigFile);
  const std::string needed = "the " + std::string(rule.version) + " options need at least ";
  // Any line number but 0 picks the message that names the Ctrl-Z as the end of the text, in place
  // of the bare count.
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

std::string_view nothingChangedLine(bool changedFirst) {
  return changedFirst ? "Nothing more was changed." : "Nothing was changed.";
}

int endWithNothingChanged(Console& console, bool changedFirst) {
  writeBlankLine(console);
  writeLineColored(console, Colour::LightRed, nothingChangedLine(changedFirst));
  pressAKey(console);
  return 1;
}

void reportAlreadyConverted(Console& console, std::string_view name, std::string_view version) {
  writeColored(console, Colour::LightCyan, name);
  writeLineColored(console, Colour::Green, " is already in " + std::string(version) + " format. Skipped.");
}

bool leftToConvert(const LookedAtFile& file) {
  if (file.passedOver) return false;
  const FileState state = file.look.state;
  return state == FileState::Old ||
         ((state == FileState::Empty || state == FileState::Short) && !inEveryVersion(file.look, file.row.layouts));
}

bool somethingLeftToConvert(const GameLook& look) {
  for (const LookedAtFile& file : look.files) {
    if (leftToConvert(file)) return true;
  }
  return look.configAction == ConfigAction::Convert;
}

void passOverFilesOfEveryVersion(GameLook& look) {
  // In a game that is new already, a file of every version is new as it is; in any other, it goes
  // with the rest, and is passed over only when nothing else is left to convert.
  const bool isNew = look.judgement.decided() && look.judgement.isNew;
  const bool nothingElse = !somethingLeftToConvert(look);
  for (LookedAtFile& file : look.files) {
    const FileState state = file.look.state;
    const bool ofEveryVersion = inEveryVersion(file.look, file.row.layouts);
    file.passedOver = (nothingElse || isNew) && ofEveryVersion;
    if (isNew && state == FileState::Empty) file.passedOver = true;
  }
}

ConfigRule configRuleOf(const ProgramPlan& plan) {
  return {plan.newVersion, linesNeeded(plan.options), linesAdded(plan.options), fixedLines(plan.options)};
}

ConfigTells configTells(const GameLook& look) {
  const ConfigLook& config = look.config;
  if (config.presence != FilePresence::Present || config.failed) return ConfigTells::Nothing;
  const ConfigRule& rule = look.configRule;
  // The fewest lines a file the update wrote can have: every insertion made, every option added.
  const bool tooFewForNew = config.lines < rule.linesNeeded + rule.linesAdded;
  const bool tooFewForOld = config.lines < rule.linesNeeded;
  if (config.marked && !tooFewForNew) return ConfigTells::New;
  if (!config.marked && tooFewForNew && !tooFewForOld) return ConfigTells::Old;
  return ConfigTells::Nothing;
}

namespace {

bool isWitnessOfOld(const DataFileLook& look) {
  return look.state == FileState::Old || look.state == FileState::Refused;
}

bool isWitnessOfNew(const DataFileLook& look) {
  return look.state == FileState::New || (look.state == FileState::Undecided && look.doubt == Doubt::NewWithPart);
}

// The version the stamp or --game-version gives, where one does: the declared one goes first.
void judgeByStampOrDeclaration(GameLook& look, const ProgramPlan& plan) {
  GameJudgement& judgement = look.judgement;
  if (!look.declaredVersion.empty()) {
    judgement.from = VersionFrom::Declared;
    judgement.version = look.declaredVersion;
    judgement.isNew = look.declaredVersion == plan.newVersion;
    return;
  }
  switch (look.stamp.state) {
    case StampState::Missing: return;
    case StampState::Unreadable:
    case StampState::NotAStamp: judgement.from = VersionFrom::StampRefused; return;
    case StampState::Stamped: break;
  }
  judgement.version = look.stamp.stamp.version;
  if (judgement.version == plan.newVersion || judgement.version == plan.oldVersion) {
    judgement.from = VersionFrom::Stamp;
    judgement.isNew = judgement.version == plan.newVersion;
  } else {
    judgement.from = VersionFrom::StampRefused;
  }
}

// Without a stamp or a declaration: every witness together, the files that their size and records
// place and the configuration's own lines.
void judgeByWitnesses(GameLook& look, const ProgramPlan& plan) {
  GameJudgement& judgement = look.judgement;
  for (const LookedAtFile& file : look.files) {
    if (isWitnessOfOld(file.look)) judgement.oldWitnesses.push_back(file.row.names.data);
    if (isWitnessOfNew(file.look)) judgement.newWitnesses.push_back(file.row.names.data);
  }
  switch (configTells(look)) {
    case ConfigTells::Old: judgement.oldWitnesses.push_back(kConfigFile); break;
    case ConfigTells::New: judgement.newWitnesses.push_back(kConfigFile); break;
    case ConfigTells::Nothing: break;
  }
  const bool old = !judgement.oldWitnesses.empty();
  const bool converted = !judgement.newWitnesses.empty();
  const bool other = std::any_of(look.files.begin(), look.files.end(), [](const LookedAtFile& file) {
    return file.look.state == FileState::OtherVersion;
  });
  if (other) {
    // The file of another version tells the operator what the game is, and stops the run on its own.
    judgement.from = VersionFrom::OtherVersion;
  } else if (old && converted) {
    judgement.from = VersionFrom::FilesDisagree;
  } else if (old || converted) {
    judgement.from = VersionFrom::Files;
    judgement.isNew = converted;
    judgement.version = converted ? plan.newVersion : plan.oldVersion;
  } else {
    // Nothing at stake without a configuration or a file in doubt: what is left is of every version
    // (an empty file) or gets its one record whatever it holds, as an old game's would.
    bool inDoubt = false;
    for (const LookedAtFile& file : look.files) inDoubt = inDoubt || file.look.state == FileState::Undecided;
    const bool atStake = inDoubt || look.config.presence == FilePresence::Present;
    judgement.from = atStake ? VersionFrom::NoneTells : VersionFrom::NothingTells;
    judgement.version = plan.oldVersion;
  }
}

// The records the stamp says its run converted in a file, where it names the file.
std::optional<std::uint64_t> stampedRecords(const GameLook& look, std::string_view name) {
  if (look.stamp.state != StampState::Stamped) return std::nullopt;
  for (const VersionStamp::Converted& file : look.stamp.stamp.converted) {
    if (!file.lines && file.name == name) return file.count;
  }
  return std::nullopt;
}

// Whether an old file in a game that is new shows the old layout on its own: whole old records that
// read as such, and either no reading as new records with a part record behind them (which a crash
// cut tail behind new records gives) or as many records as the stamp's run converted in it, as the
// file a backup kept has.
bool showsOldOnItsOwn(const GameLook& look, const LookedAtFile& file) {
  if (!file.look.oldOnItsOwn) return false;
  if (!file.look.alsoReadsAsNew) return true;
  return stampedRecords(look, file.row.names.data) == file.look.records;
}

// Each file as the game's version has it. In a game that is new, an old file is converted only where
// it shows the old layout on its own; in one that is old, a file in doubt is read as old records, as
// the conversion reads any file, unless it reads as new ones too and only the files' word says old.
void applyJudgement(GameLook& look) {
  const GameJudgement& judgement = look.judgement;
  const bool byWord = judgement.from == VersionFrom::Stamp || judgement.from == VersionFrom::Declared;
  const bool asOld = (judgement.decided() && !judgement.isNew) || judgement.from == VersionFrom::NothingTells;
  for (LookedAtFile& file : look.files) {
    DataFileLook& f = file.look;
    if (judgement.decided() && judgement.isNew) {
      if (f.state == FileState::Old && !showsOldOnItsOwn(look, file)) {
        f.state = FileState::Undecided;
        f.doubt = Doubt::NotOldOnItsOwn;
      }
      continue;
    }
    if (!asOld) continue;
    if (f.state == FileState::New && byWord) {
      f.state = FileState::Undecided;
      f.doubt = Doubt::NewInOldGame;
      continue;
    }
    if (f.state != FileState::Undecided) continue;
    const bool readsAsNewToo = f.doubt == Doubt::Alike || f.doubt == Doubt::NewWithPart;
    if (readsAsNewToo && !byWord) continue;
    const OldReading reading = f.asOld;
    if (reading.holds) {
      f.state = FileState::Old;
      f.records = reading.records;
      f.partBytes = reading.partBytes;
    } else {
      f.state = FileState::Refused;
      f.refusedRecord = reading.broken;
      f.refusal = reading.violation;
    }
  }
}

ConfigAction configActionOf(const GameLook& look) {
  if (look.config.presence != FilePresence::Present) return ConfigAction::NotThere;
  if (!look.judgement.decided()) return ConfigAction::NotDecided;
  return look.judgement.isNew ? ConfigAction::AlreadyConverted : ConfigAction::Convert;
}

}  // namespace

GameLook lookAtGame(Disk& disk, const ProgramPlan& plan, std::string_view declaredVersion) {
  GameLook look;
  look.declaredVersion = declaredVersion;
  look.stamp = lookAtStamp(disk);
  judgeByStampOrDeclaration(look, plan);
  const bool forNewGame = look.judgement.decided() && look.judgement.isNew;
  for (const DataFileRow& row : plan.dataFiles) {
    look.files.push_back({row, lookAtDataFile(disk, row.names.data, row.layouts, forNewGame)});
  }
  look.configRule = configRuleOf(plan);
  look.config = lookAtConfig(disk, kConfigFile, look.configRule.marks);
  if (look.judgement.from == VersionFrom::NoneTells && look.stamp.state == StampState::Missing &&
      look.declaredVersion.empty()) {
    judgeByWitnesses(look, plan);
  }
  applyJudgement(look);
  look.configAction = configActionOf(look);
  return look;
}

}  // namespace quorvex
