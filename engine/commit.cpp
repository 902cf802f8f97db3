#include "engine/commit.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "engine/backup_names.h"
#include "engine/small_text.h"
#include "toolkit/alerts.h"
#include "toolkit/file_checks.h"
#include "toolkit/interrupted_run.h"
#include "toolkit/open_file.h"
#include "toolkit/output.h"

namespace quorvex {

namespace {

// The record is lines of text: a heading, where the outside directory lies (when a step names a file
// there), one line a step (its kind and its files, by tabs), the files to erase once the record is
// gone, and an end line, without which it is no record.
constexpr std::string_view kHeading = "Quorvex maintenance: the changes of a run";
constexpr std::string_view kEnd = "end";

struct RecordedSteps {
  std::vector<CommitStep> steps;
  std::string outside;
  std::vector<std::string> afterwards;
};

std::string recordText(const RecordedSteps& record) {
  std::string text = std::string(kHeading) + "\r\n";
  if (!record.outside.empty()) text += "outside\t" + record.outside + "\r\n";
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
    if (kind == "outside" && oneName && k == 1) {
      record.outside = line;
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

void Commit::deleteFile(std::string_view name) {
  steps_.push_back({CommitStep::Kind::Delete, std::string(name), {}});
}

void Commit::replace(std::unique_ptr<Replacement> prepared) {
  steps_.push_back({CommitStep::Kind::Replace, prepared->replaced(), prepared->temporary()});
  replacements_.push_back(std::move(prepared));
}

void Commit::move(std::unique_ptr<Replacement> prepared) {
  steps_.push_back({CommitStep::Kind::Move, prepared->replaced(), prepared->temporary()});
  replacements_.push_back(std::move(prepared));
}

Commit::Outcome Commit::run() {
  if (steps_.empty()) return Outcome::Committed;
  std::stable_sort(steps_.begin(), steps_.end(),
                   [](const CommitStep& a, const CommitStep& b) { return stepRank(a) < stepRank(b); });
  const RecordedSteps record{steps_, outside_, eraseAfterwards_};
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

RecordedCommit finishRecordedCommit(Host& host) {
  Disk& disk = host.disk;
  Console& console = host.console;
  OpenFile file(disk);
  if (int error = disk.open(kCommitRecord, OpenMode::Read, file.handle); error != 0) {
    if (error == kFileNotFound || error == kPathNotFound) return RecordedCommit::None;
    alertNoRead(console, kCommitRecord);
    return RecordedCommit::Unreadable;
  }
  std::uint64_t size = 0;
  std::string text;
  if (disk.size(file.handle, size) == 0 && size < (1u << 20)) {
    text.resize(static_cast<std::size_t>(size));
    std::size_t got = 0;
    if (disk.read(file.handle, {reinterpret_cast<std::uint8_t*>(text.data()), text.size()}, got) != 0) text.clear();
  }
  file.close();
  const std::optional<RecordedSteps> record = parseRecord(text);
  if (!record) {
    tellRecordKept(console, "records the changes of an interrupted run, but cannot be read: restore the game from "
                            "its backup.");
    return RecordedCommit::Unreadable;
  }
  // A move or replacement still to take means the commit stopped at it or before it: its deletions may
  // not all be taken. None left means every step was taken before the record could go.
  if (!record->outside.empty()) disk.placeOutside(record->outside);
  bool pending = false;
  for (const CommitStep& step : record->steps) {
    if (step.kind != CommitStep::Kind::Delete && isThere(disk, step.temporary)) pending = true;
  }
  if ((pending && !takeSteps(host, *record, Taking::Again)) || !removeRecord(host, *record)) {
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
