#include "engine/commit.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "engine/backup.h"
#include "engine/backup_names.h"
#include "engine/own_record.h"
#include "engine/small_text.h"
#include "engine/version_stamp.h"
#include "toolkit/alerts.h"
#include "toolkit/file_checks.h"
#include "toolkit/interrupted_run.h"
#include "toolkit/open_file.h"
#include "toolkit/output.h"
#include "toolkit/text.h"

namespace quorvex {

namespace {

// The record is lines of text: a heading, where the outside directory lies (when a step names a file
// there: its device and inode, then its path, by tabs), one line a step (its kind and its files, by
// tabs), the files to erase once the record is gone, and an end line, without which it is no record.
constexpr std::string_view kHeading = "Quorvex maintenance: the changes of a run";
constexpr std::string_view kEnd = "end";
// The refusal of a record whose text is no record at all.
constexpr std::string_view kUnreadableRecord = " cannot be read as a record of this program's";

struct RecordedSteps {
  std::vector<CommitStep> steps;
  std::string outside;
  FileFacts outsideIdentity;  // the outside directory as it was when the record was written
  std::vector<std::string> afterwards;
};

std::string recordText(const RecordedSteps& record) {
  std::string text = std::string(kHeading) + "\r\n";
  if (!record.outside.empty()) {
    text += "outside\t" + std::to_string(record.outsideIdentity.device) + "\t" +
            std::to_string(record.outsideIdentity.inode) + "\t" + record.outside + "\r\n";
  }
  for (const CommitStep& step : record.steps) {
    switch (step.kind) {
      case CommitStep::Kind::Delete: text += "delete\t" + step.file + "\r\n"; break;
      case CommitStep::Kind::Replace: text += "replace\t" + step.temporary + "\t" + step.file + "\r\n"; break;
      case CommitStep::Kind::Move: text += "move\t" + step.temporary + "\t" + step.file + "\r\n"; break;
    }
  }
  for (const std::string& name : record.afterwards) text += "afterwards\t" + name + "\r\n";
  return text + std::string(kEnd) + "\r\n";
}

// "DEVICE\tINODE\tPATH", the path being the rest of the line (it may hold a tab of its own).
bool parseOutside(std::string_view line, RecordedSteps& record) {
  const std::size_t first = line.find('\t');
  if (first == std::string_view::npos) return false;
  const std::size_t second = line.find('\t', first + 1);
  if (second == std::string_view::npos || second + 1 == line.size()) return false;
  record.outside = line.substr(second + 1);
  return decimalNumber(line.substr(0, first), record.outsideIdentity.device) &&
         decimalNumber(line.substr(first + 1, second - first - 1), record.outsideIdentity.inode);
}

std::optional<RecordedSteps> parseRecord(std::string_view text) {
  const std::vector<std::string_view> lines = linesOf(text);
  if (lines.size() < 2 || lines.front() != kHeading || lines.back() != kEnd) return std::nullopt;
  RecordedSteps record;
  for (std::size_t k = 1; k + 1 < lines.size(); ++k) {
    std::string_view line = lines[k];
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return std::nullopt;
    const std::string_view kind = line.substr(0, tab);
    line.remove_prefix(tab + 1);
    const bool oneName = !line.empty() && line.find('\t') == std::string_view::npos;
    if (kind == "delete" && oneName) {
      record.steps.push_back({CommitStep::Kind::Delete, std::string(line), {}});
      continue;
    }
    if (kind == "outside" && k == 1) {
      if (!parseOutside(line, record)) return std::nullopt;
      continue;
    }
    if (kind == "afterwards" && oneName) {
      record.afterwards.emplace_back(line);
      continue;
    }
    const std::size_t second = line.find('\t');
    const bool twoNames = second != std::string_view::npos && second != 0 && second + 1 != line.size() &&
                          line.find('\t', second + 1) == std::string_view::npos;
    if (!twoNames || (kind != "replace" && kind != "move")) return std::nullopt;
    record.steps.push_back({kind == "move" ? CommitStep::Kind::Move : CommitStep::Kind::Replace,
                            std::string(line.substr(second + 1)), std::string(line.substr(0, second))});
  }
  // A step in the outside directory needs the record to say where that is.
  for (const CommitStep& step : record.steps) {
    if (record.outside.empty() && (isOutsideName(step.file) || isOutsideName(step.temporary))) return std::nullopt;
  }
  return record;
}

bool isThere(Disk& disk, std::string_view name) { return checkFile(disk, name) != FilePresence::Missing; }

// Every step a commit of this program can record: its stale files' deletions, its data files',
// QUORVEX.CFG's and the version stamp's replacements, the moves of a backup's files into their names
// there, those of a restore's copies into the game's, and a restore's deletion of a stamp the game
// did not have before the run. A recorded step that is none of these is no order of this
// program's, whoever wrote it: it could name any file of the host.
std::vector<CommitStep> possibleSteps(const ProgramPlan& plan) {
  std::vector<CommitStep> steps;
  for (std::string_view stale : plan.staleFiles) steps.push_back({CommitStep::Kind::Delete, std::string(stale), {}});
  for (const DataFileRow& row : plan.dataFiles) {
    steps.push_back({CommitStep::Kind::Replace, std::string(row.names.data), std::string(row.names.temporary)});
  }
  steps.push_back({CommitStep::Kind::Replace, std::string(kConfigFile), std::string(kTempConfigFile)});
  steps.push_back({CommitStep::Kind::Replace, std::string(kStampFile), std::string(kTempStampFile)});
  steps.push_back({CommitStep::Kind::Delete, std::string(kStampFile), {}});
  std::vector<std::string> kept = keptNamesOf(plan);
  for (const std::string& name : kept) steps.push_back({CommitStep::Kind::Move, name, stagedNameOf(name)});
  kept.emplace_back(kBackupList);
  for (const std::string& name : kept) {
    steps.push_back({CommitStep::Kind::Move, outsideName(name), outsideName(stagedNameOf(name))});
  }
  return steps;
}

bool isPossibleStep(const CommitStep& step, const std::vector<CommitStep>& possible) {
  return std::any_of(possible.begin(), possible.end(), [&](const CommitStep& one) {
    return one.kind == step.kind && upperCase(one.file) == upperCase(step.file) &&
           upperCase(one.temporary) == upperCase(step.temporary);
  });
}

// Why the record's steps are no commit of this program's, as words after the record's name; "" when
// every step is one. The outside directory must be the one the recording run worked in, the same
// directory and not only the same path.
std::string strayStepOf(Disk& disk, const ProgramPlan& plan, const RecordedSteps& record) {
  const std::vector<CommitStep> possible = possibleSteps(plan);
  for (const CommitStep& step : record.steps) {
    if (!isPossibleStep(step, possible)) {
      const std::string named = step.temporary.empty() ? step.file : step.temporary + " and " + step.file;
      return " names " + named + ", which no commit of this program changes";
    }
  }
  for (const std::string& name : record.afterwards) {
    if (upperCase(name) != upperCase(kBackupRecord)) return " names " + name + ", which no commit of this program erases";
  }
  if (record.outside.empty()) return "";
  disk.placeOutside(record.outside);
  FileFacts now;
  if (disk.lookAtFile(std::string(kOutside), now) != 0 || now.kind != FileFacts::Kind::Directory ||
      !now.sameAs(record.outsideIdentity)) {
    return " names " + record.outside + " as the backup's directory, which is no longer the directory the backup went to";
  }
  return "";
}

// Writes the record under its temporary name, durably, and renames it into place: whole or not there.
// From the moment before that rename an interrupt leaves the temporary files for the next run.
bool writeRecord(Host& host, const RecordedSteps& steps) {
  Disk& disk = host.disk;
  Replacement record(disk, kCommitRecord, kCommitRecordTemporary);
  if (record.create() != 0) {
    alertNoCreate(host.console, kCommitRecordTemporary);
    return false;
  }
  const std::string text = recordText(steps);
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  if (disk.write(record.handle(), bytes) != 0 || record.close() != 0) {
    alertNoWrite(host.console, kCommitRecordTemporary);
    return false;
  }
  interrupted_run::commitStarts();
  if (record.replace(/*erasable=*/false) != 0) {
    interrupted_run::commitEnds();
    alertNoRename(host.console, kCommitRecordTemporary, kCommitRecord);
    return false;
  }
  return true;
}

// Whether the steps are taken for the first time, by the run that prepared them, or again, by a run
// that found them recorded: only then may a temporary file be gone, its step taken before.
enum class Taking { First, Again };

// Takes one step: a file still there is deleted, a temporary file takes its file's place; taken
// again, a step already taken finds nothing to do.
bool takeStep(Host& host, const CommitStep& step, Taking taking, std::string_view outside) {
  Disk& disk = host.disk;
  if (step.kind == CommitStep::Kind::Delete) {
    if (!isThere(disk, step.file)) return true;
    if (disk.erase(step.file) == 0) return true;
    alertNoDelete(host.console, step.file);
    return false;
  }
  if (taking == Taking::Again && !isThere(disk, step.temporary)) return true;
  if (step.kind == CommitStep::Kind::Move) {
    if (disk.renameAsIs(step.temporary, step.file) == 0) return true;
    alertNoRename(host.console, shownName(step.temporary, outside), shownName(step.file, outside));
    return false;
  }
  const bool erasable = disk.checkErasable(step.file) == 0 || !isThere(disk, step.file);
  if (!erasable) alertNoDelete(host.console, step.file);
  if (disk.rename(step.temporary, step.file, erasable) == 0) return true;
  alertNoRename(host.console, step.temporary, step.file);
  return false;
}

// Takes the steps in order up to the first that fails: a deletion that fails leaves every replacement
// still to take, so that the next run, finding them, takes the deletions again too.
bool takeSteps(Host& host, const RecordedSteps& record, Taking taking) {
  for (const CommitStep& step : record.steps) {
    if (!takeStep(host, step, taking, record.outside)) return false;
  }
  return true;
}

void tellRecordKept(Console& console, std::string_view what) {
  writeColored(console, Colour::LightCyan, kCommitRecord);
  writeLineColored(console, Colour::LightRed, " " + std::string(what));
}

// The record goes once every step is taken, durably, so that a record found later is always one of
// an unfinished commit.
bool removeRecord(Host& host, const RecordedSteps& record) {
  interrupted_run::commitEnds();
  if (host.disk.erase(kCommitRecord) != 0) {
    alertNoDelete(host.console, kCommitRecord);
    return false;
  }
  // What is left to erase is no part of the game: one that stays is taken away by the next run, and
  // one already gone is no failure.
  for (const std::string& name : record.afterwards) host.disk.erase(name);
  return true;
}

// The order of a commit's steps: the moves first, then the deletions, the replacements last. A
// record whose replacements are all taken is one whose deletions are too, and is never taken again
// over a game in play; a backup's files are all in place before the first old file is given up.
int stepRank(const CommitStep& step) {
  switch (step.kind) {
    case CommitStep::Kind::Move: return 0;
    case CommitStep::Kind::Delete: return 1;
    case CommitStep::Kind::Replace: return 2;
  }
  return 2;
}

}  // namespace

void Commit::lookAt(std::string_view name) {
  const auto seen = [&](const std::string& one) {
    return std::any_of(looked_.begin(), looked_.end(), [&](const Looked& each) { return each.name == one; });
  };
  std::vector<std::string> names{std::string(name)};
  // The directory it lies in, by the name that looks at the directory itself ("DATA\\").
  if (const std::size_t cut = name.rfind('\\'); cut != std::string_view::npos) {
    names.push_back(std::string(name.substr(0, cut + 1)));
  }
  for (const std::string& each : names) {
    if (seen(each)) continue;
    Looked look{each, 0, {}};
    look.error = host_.disk.lookAtFile(each, look.facts);
    looked_.push_back(std::move(look));
  }
}

bool Commit::unchangedSinceLooked() {
  for (const Looked& before : looked_) {
    FileFacts now;
    const int error = host_.disk.lookAtFile(before.name, now);
    const bool same = error == before.error &&
                      (error != 0 || (now.kind == before.facts.kind && now.sameAs(before.facts)));
    if (same) continue;
    writeColored(host_.console, Colour::LightCyan, shownName(before.name, outside_));
    writeLineColored(host_.console, Colour::LightRed,
                     " changed while the run prepared its changes: the run puts none of them in place.");
    return false;
  }
  return true;
}

void Commit::deleteFile(std::string_view name) {
  steps_.push_back({CommitStep::Kind::Delete, std::string(name), {}});
  lookAt(name);
}

void Commit::replace(std::unique_ptr<Replacement> prepared) {
  steps_.push_back({CommitStep::Kind::Replace, prepared->replaced(), prepared->temporary()});
  lookAt(prepared->replaced());
  lookAt(prepared->temporary());
  replacements_.push_back(std::move(prepared));
}

void Commit::move(std::unique_ptr<Replacement> prepared) {
  steps_.push_back({CommitStep::Kind::Move, prepared->replaced(), prepared->temporary()});
  lookAt(prepared->replaced());
  lookAt(prepared->temporary());
  replacements_.push_back(std::move(prepared));
}

Commit::Outcome Commit::run() {
  if (steps_.empty()) return Outcome::Committed;
  std::stable_sort(steps_.begin(), steps_.end(),
                   [](const CommitStep& a, const CommitStep& b) { return stepRank(a) < stepRank(b); });
  if (!unchangedSinceLooked()) return Outcome::NotBegun;
  RecordedSteps record{steps_, outside_, {}, eraseAfterwards_};
  // The directory the moves go into is kept by its identity too, so that a later run finishes them
  // in that directory alone, not in another put under its path.
  if (!outside_.empty() && host_.disk.lookAtFile(std::string(kOutside), record.outsideIdentity) != 0) {
    alertNoRead(host_.console, outside_);
    return Outcome::NotBegun;
  }
  if (!writeRecord(host_, record)) return Outcome::NotBegun;
  // From here the temporary files are the record's: should a step fail, the next run needs them.
  for (auto& replacement : replacements_) replacement->keep();
  if (whenRecorded_) whenRecorded_();
  if (takeSteps(host_, record, Taking::First) && removeRecord(host_, record)) return Outcome::Committed;
  tellRecordKept(host_.console, "keeps the changes not yet in place: put right what the line above says, and run "
                                "the program again to finish them.");
  return Outcome::Split;
}

bool commitRecorded(Disk& disk) { return isThere(disk, kCommitRecord); }

namespace {

// The record as a later run finds it: its steps, or why the run takes none of them.
struct FoundRecord {
  RecordedCommit state = RecordedCommit::None;  // None, Unreadable (refused or unreadable) or Unfinished
  std::optional<RecordedSteps> record;
  std::string refusal;      // words after the record's name: why it is refused
  bool readFailed = false;  // it could not be read at all
};

FoundRecord findRecord(Disk& disk, const ProgramPlan& plan) {
  FoundRecord found;
  const RecordJudgement judged = judgeOwnRecord(disk, kCommitRecord);
  if (!judged.there) return found;
  found.state = RecordedCommit::Unreadable;
  if (!judged.own()) {
    found.refusal = judged.refusal;
    return found;
  }
  OpenFile file(disk);
  if (int error = disk.open(kCommitRecord, OpenMode::Read, file.handle); error != 0) {
    if (error == kFileNotFound || error == kPathNotFound) {
      found.state = RecordedCommit::None;
    } else {
      found.readFailed = true;
    }
    return found;
  }
  std::uint64_t size = 0;
  std::string text;
  if (disk.size(file.handle, size) == 0 && size < (1u << 20)) {
    text.resize(static_cast<std::size_t>(size));
    std::size_t got = 0;
    if (disk.read(file.handle, {reinterpret_cast<std::uint8_t*>(text.data()), text.size()}, got) != 0) text.clear();
  }
  file.close();
  found.record = parseRecord(text);
  if (!found.record) {
    found.refusal = kUnreadableRecord;
    return found;
  }
  found.refusal = strayStepOf(disk, plan, *found.record);
  if (found.refusal.empty()) found.state = RecordedCommit::Unfinished;
  return found;
}

}  // namespace

std::string refusedCommitRecord(Disk& disk, const ProgramPlan& plan) {
  const FoundRecord found = findRecord(disk, plan);
  if (found.readFailed) return " cannot be read";
  return found.refusal;
}

RecordedCommit finishRecordedCommit(Host& host, const ProgramPlan& plan) {
  Disk& disk = host.disk;
  Console& console = host.console;
  const FoundRecord found = findRecord(disk, plan);
  if (found.state == RecordedCommit::None) return RecordedCommit::None;
  if (found.readFailed) {
    alertNoRead(console, kCommitRecord);
    return RecordedCommit::Unreadable;
  }
  if (found.refusal == kUnreadableRecord) {
    tellRecordKept(console, "records the changes of an interrupted run, but cannot be read: restore the game from "
                            "its backup.");
    return RecordedCommit::Unreadable;
  }
  if (!found.refusal.empty()) {
    tellRecordRefused(console, kCommitRecord, found.refusal);
    return RecordedCommit::Unreadable;
  }
  const RecordedSteps& record = *found.record;
  // A move or replacement still to take means the commit stopped at it or before it: its deletions may
  // not all be taken. None left means every step was taken before the record could go.
  if (!record.outside.empty()) disk.placeOutside(record.outside);
  bool pending = false;
  for (const CommitStep& step : record.steps) {
    if (step.kind != CommitStep::Kind::Delete && isThere(disk, step.temporary)) pending = true;
  }
  if ((pending && !takeSteps(host, record, Taking::Again)) || !removeRecord(host, record)) {
    tellRecordKept(console, "stays: the changes of an interrupted run could not all be put in place. Put right "
                            "what the line above says, and run again.");
    return RecordedCommit::Unfinished;
  }
  writeLineColored(console, Colour::Green, "The changes of an interrupted run were put in place first.");
  return RecordedCommit::Finished;
}

void eraseLeftovers(Disk& disk, const std::vector<std::string>& temporaryFiles) {
  for (const std::string& name : temporaryFiles) {
    if (isThere(disk, name)) disk.erase(name);
  }
}

}  // namespace quorvex
