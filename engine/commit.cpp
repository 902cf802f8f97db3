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
#include "toolkit/std_console.h"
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

// How the commit keeps the old file of a step, so that the step can be taken back: under its second
// name as another link or a copy (made before the record), moved there by the step itself in place
// of its deletion (where the file system takes no links), or not at all, for a file that is not there
// before the commit. A step without a line of its own comes from a record that keeps nothing, and
// cannot be taken back.
enum class Keeping { Unknown, Link, Aside, None };

struct KeptOld {
  std::string file;
  Keeping keeping = Keeping::Unknown;
};

struct RecordedSteps {
  std::vector<CommitStep> steps;
  std::string outside;
  FileFacts outsideIdentity;  // the outside directory as it was when the record was written
  std::vector<std::string> afterwards;
  std::vector<KeptOld> kept;
};

Keeping keepingOf(const RecordedSteps& record, std::string_view file) {
  for (const KeptOld& kept : record.kept) {
    if (kept.file == file) return kept.keeping;
  }
  return Keeping::Unknown;
}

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
  for (const KeptOld& kept : record.kept) {
    switch (kept.keeping) {
      case Keeping::Link: text += "keep\t" + secondNameOf(kept.file) + "\t" + kept.file + "\r\n"; break;
      case Keeping::Aside: text += "aside\t" + secondNameOf(kept.file) + "\t" + kept.file + "\r\n"; break;
      case Keeping::None: text += "none\t" + kept.file + "\r\n"; break;
      case Keeping::Unknown: break;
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
    if (kind == "none" && oneName) {
      record.kept.push_back({std::string(line), Keeping::None});
      continue;
    }
    const std::size_t second = line.find('\t');
    const bool twoNames = second != std::string_view::npos && second != 0 && second + 1 != line.size() &&
                          line.find('\t', second + 1) == std::string_view::npos;
    if (twoNames && (kind == "keep" || kind == "aside")) {
      // The second name is never the record's to choose: only the one the file's own name gives.
      const std::string_view file = line.substr(second + 1);
      if (line.substr(0, second) != secondNameOf(file)) return std::nullopt;
      record.kept.push_back({std::string(file), kind == "keep" ? Keeping::Link : Keeping::Aside});
      continue;
    }
    if (!twoNames || (kind != "replace" && kind != "move")) return std::nullopt;
    record.steps.push_back({kind == "move" ? CommitStep::Kind::Move : CommitStep::Kind::Replace,
                            std::string(line.substr(second + 1)), std::string(line.substr(0, second))});
  }
  // A step in the outside directory needs the record to say where that is.
  for (const CommitStep& step : record.steps) {
    if (record.outside.empty() && (isOutsideName(step.file) || isOutsideName(step.temporary))) return std::nullopt;
  }
  // An old file is kept only for a file that a step changes.
  for (const KeptOld& kept : record.kept) {
    if (std::none_of(record.steps.begin(), record.steps.end(),
                     [&](const CommitStep& step) { return step.file == kept.file; })) {
      return std::nullopt;
    }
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
// every step is one.
std::string strayStepOf(const ProgramPlan& plan, const RecordedSteps& record) {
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
  return "";
}

// Whether the outside directory is no longer the one the recording run worked in, the same directory
// and not only the same path (gone, or made anew, as a file system that does not outlive a restart
// leaves it): the run then takes no step there.
bool outsideChanged(Disk& disk, const RecordedSteps& record) {
  if (record.outside.empty()) return false;
  disk.placeOutside(record.outside);
  FileFacts now;
  return disk.lookAtFile(std::string(kOutside), now) != 0 || now.kind != FileFacts::Kind::Directory ||
         !now.sameAs(record.outsideIdentity);
}

// Whether the record is in place: durably (Written), not at all (NotWritten), or in place although
// it should not be (Stuck: it took its name without being durable, and would not go again).
enum class RecordWriting { Written, NotWritten, Stuck };

// Writes the record under its temporary name, durably, and renames it into place: whole or not there.
// From the moment it is in place an interrupt leaves the temporary files for the next run; before,
// it takes them away and says nothing was changed. A record that took its name but was not made
// durable could be lost under steps taken, by a power cut: it goes again before any step, and where
// it will not, it stays as the record of a commit none of whose steps is taken.
RecordWriting writeRecord(Host& host, const RecordedSteps& steps) {
  Disk& disk = host.disk;
  Replacement record(disk, kCommitRecord, kCommitRecordTemporary);
  if (record.create() != 0) {
    alertNoCreate(host.console, kCommitRecordTemporary);
    return RecordWriting::NotWritten;
  }
  const std::string text = recordText(steps);
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  if (disk.write(record.handle(), bytes) != 0 || record.close() != 0) {
    alertNoWrite(host.console, kCommitRecordTemporary);
    return RecordWriting::NotWritten;
  }
  RecordWriting written = RecordWriting::NotWritten;
  {
    const ConsoleSignalsHeldBack held;
    const int error = record.replace(/*erasable=*/false);
    if (error == 0) {
      interrupted_run::commitStarts();
      return RecordWriting::Written;
    }
    if (error == kNotMadeDurable && !tookPlace(disk.erase(kCommitRecord))) {
      interrupted_run::commitStarts();
      written = RecordWriting::Stuck;
    }
  }
  alertNoRename(host.console, kCommitRecordTemporary, kCommitRecord);
  return written;
}

// Erases the record, and tells the interrupt handler at once what holds the run's files from there
// (`then`): never a record that is gone, nor none where it stays. Gives the erasure's error number:
// kNotMadeDurable for a record gone that a power cut may still bring back.
int eraseRecord(Disk& disk, void (*then)()) {
  const ConsoleSignalsHeldBack held;
  const int error = disk.erase(kCommitRecord);
  if (tookPlace(error)) then();
  return error;
}

// How far a step has come, as a run that finds its record tells it from the names on the disk.
enum class StepState {
  NotTaken,   // nothing of it done (or, where nothing was kept, all of it taken back)
  AsideDone,  // its old file moved to its second name, its new one not yet in place
  Taken,      // done
  TakenBack,  // done and taken back: the commit was being undone
};

StepState stateOf(Disk& disk, const CommitStep& step, Keeping keeping) {
  const bool fileThere = isThere(disk, step.file);
  const bool keptThere = (keeping == Keeping::Link || keeping == Keeping::Aside) && isThere(disk, secondNameOf(step.file));
  if (step.kind == CommitStep::Kind::Delete) {
    if (keeping == Keeping::Link && fileThere && !keptThere) return StepState::TakenBack;
    return fileThere ? StepState::NotTaken : StepState::Taken;
  }
  if (isThere(disk, step.temporary)) {
    return keeping == Keeping::Aside && !fileThere && keptThere ? StepState::AsideDone : StepState::NotTaken;
  }
  if (keeping == Keeping::None) return fileThere ? StepState::Taken : StepState::TakenBack;
  return keptThere ? StepState::Taken : StepState::TakenBack;
}

// Takes one step from where it stands, and tells in `state` how far it came: a file still there is
// deleted (or moved to its second name), a temporary file takes its file's place (the old file first
// moved aside where it is kept so). A deletion that finds no file has nothing to take back.
bool takeStep(Host& host, const CommitStep& step, Keeping keeping, StepState& state, std::string_view outside) {
  Disk& disk = host.disk;
  if (state == StepState::Taken || state == StepState::TakenBack) return true;
  const std::string second = secondNameOf(step.file);
  // An operation that took place without being made durable has come as far as one that succeeded,
  // and fails all the same: the step is then taken back with the rest.
  const auto tell = [&state](int error, StepState reached) {
    if (tookPlace(error)) state = reached;
    return error == 0;
  };
  if (step.kind == CommitStep::Kind::Delete) {
    if (!isThere(disk, step.file)) return true;
    if (keeping == Keeping::Aside) {
      if (!tell(disk.renameAsIs(step.file, second), StepState::Taken)) {
        alertNoRename(host.console, step.file, second);
        return false;
      }
    } else if (!tell(disk.erase(step.file), StepState::Taken)) {
      alertNoDelete(host.console, step.file);
      return false;
    }
    return true;
  }
  if (keeping == Keeping::Aside && state == StepState::NotTaken) {
    if (!tell(disk.renameAsIs(step.file, second), StepState::AsideDone)) {
      alertNoRename(host.console, step.file, second);
      return false;
    }
  }
  if (step.kind == CommitStep::Kind::Move) {
    if (!tell(disk.renameAsIs(step.temporary, step.file), StepState::Taken)) {
      alertNoRename(host.console, shownName(step.temporary, outside), shownName(step.file, outside));
      return false;
    }
    return true;
  }
  // A file that was not there before the commit is never replaced: it has no old version to put back.
  bool replacing = keeping != Keeping::None;
  if (keeping == Keeping::Link || keeping == Keeping::Unknown) {
    replacing = disk.checkErasable(step.file) == 0 || !isThere(disk, step.file);
    if (!replacing) alertNoDelete(host.console, step.file);
  }
  if (!tell(disk.rename(step.temporary, step.file, replacing), StepState::Taken)) {
    alertNoRename(host.console, step.temporary, step.file);
    return false;
  }
  return true;
}

// Where a commit's steps stand: each one's state, from the first.
using StepStates = std::vector<StepState>;

StepStates statesOf(Disk& disk, const RecordedSteps& record) {
  StepStates states;
  for (const CommitStep& step : record.steps) states.push_back(stateOf(disk, step, keepingOf(record, step.file)));
  return states;
}

// Takes the steps in order from where they stand up to the first that fails, and tells in `states`
// how far each came: a deletion that fails leaves every replacement still to take.
bool takeSteps(Host& host, const RecordedSteps& record, StepStates& states) {
  for (std::size_t k = 0; k < record.steps.size(); ++k) {
    const CommitStep& step = record.steps[k];
    if (!takeStep(host, step, keepingOf(record, step.file), states[k], record.outside)) return false;
  }
  return true;
}

// Whether every step that may have been taken can be taken back: a record that kept no old files
// (of a run before the commit kept them) cannot.
bool undoable(const RecordedSteps& record) {
  return std::all_of(record.steps.begin(), record.steps.end(),
                     [&](const CommitStep& step) { return keepingOf(record, step.file) != Keeping::Unknown; });
}

// Where undoing a commit stopped: the file, and what could not be done to it.
struct UndoFailure {
  std::string file;
  std::string step;
};

// Puts the old file of one step back. Gives false after the alert of the operation that failed.
bool undoStep(Host& host, const CommitStep& step, Keeping keeping, StepState state, std::string_view outside,
              UndoFailure& failure) {
  Disk& disk = host.disk;
  if (state == StepState::NotTaken || state == StepState::TakenBack) return true;
  if (step.kind == CommitStep::Kind::Delete && keeping == Keeping::None) return true;
  const std::string kept = secondNameOf(step.file);
  if (keeping == Keeping::None) {
    // A file that was not there before the commit goes again.
    if (disk.erase(step.file) == 0) return true;
    alertNoDelete(host.console, shownName(step.file, outside));
    failure = {shownName(step.file, outside), "its deletion"};
    return false;
  }
  const int error = disk.renameAsIs(kept, step.file);
  // A deletion kept aside that a run after a crash finds without either name had no file to delete.
  if (error == 0 || (error == kFileNotFound && step.kind == CommitStep::Kind::Delete && keeping == Keeping::Aside)) {
    return true;
  }
  // One that took place but was not made durable fails too: the record stays, and the run that
  // finds it tells from the names where each step stands.
  alertNoRename(host.console, kept, step.file);
  failure = {step.file, "its rename from " + kept};
  return false;
}

// Takes back every step done, the last first, then removes the record, and only then what is left
// of the run: the second names of files never given up and the temporary files, which no run needs
// any more. The record of a backup in the making stays for the backup's own clean-up.
// With `outsideToo` false, nothing is done in the outside directory: its steps are none of the run's.
bool undoSteps(Host& host, const RecordedSteps& record, const StepStates& states, UndoFailure& failure,
               bool outsideToo = true) {
  Disk& disk = host.disk;
  for (std::size_t k = record.steps.size(); k-- > 0;) {
    const CommitStep& step = record.steps[k];
    if (!undoStep(host, step, keepingOf(record, step.file), states[k], record.outside, failure)) return false;
  }
  // A record whose erasure was not made durable may come back with a power cut: its steps are all
  // taken back then, and the run that finds it takes back none and removes it.
  if (!tookPlace(eraseRecord(disk, interrupted_run::noCommitRecorded))) {
    alertNoDelete(host.console, kCommitRecord);
    failure = {};
    return false;
  }
  // One that stays is the next run's to erase, as a leftover.
  for (const KeptOld& kept : record.kept) {
    if (kept.keeping == Keeping::Link) disk.erase(secondNameOf(kept.file));
  }
  for (const CommitStep& step : record.steps) {
    if (step.kind != CommitStep::Kind::Delete && (outsideToo || !isOutsideName(step.temporary))) {
      disk.erase(step.temporary);
    }
  }
  return true;
}

void tellRecordKept(Console& console, std::string_view what) {
  writeColored(console, Colour::LightCyan, kCommitRecord);
  writeLineColored(console, Colour::LightRed, " " + std::string(what));
}

// The record goes once every step is taken, durably, so that a record found later is always one of
// an unfinished commit. `ownCommit`: the run's own, after which it changes nothing more (else an
// earlier run's, before the run's own changes).
int removeRecord(Host& host, const RecordedSteps& record, bool ownCommit) {
  const int error = eraseRecord(host.disk, ownCommit ? interrupted_run::commitEnds : interrupted_run::noCommitRecorded);
  if (error == kNotMadeDurable) {
    // Gone, but a power cut may bring it back: the old files keep their second names, so that the run
    // that would find it again sees every step taken and finishes it, rather than judge it undone.
    alertNoDelete(host.console, kCommitRecord);
    writeColored(host.console, Colour::LightCyan, kCommitRecord);
    writeLineColored(host.console, Colour::LightRed, " went, but the disk did not make that durable: the changes");
    writeLineColored(host.console, Colour::LightRed, "are in place. Once the disk works again, run the program again.");
    return error;
  }
  if (error != 0) {
    alertNoDelete(host.console, kCommitRecord);
    return error;
  }
  // What is left to erase is no part of the game: one that stays is taken away by the next run, and
  // one already gone is no failure.
  for (const std::string& name : record.afterwards) host.disk.erase(name);
  // So are the old files kept for an undo that is not needed.
  for (const KeptOld& kept : record.kept) {
    if (kept.keeping != Keeping::None) host.disk.erase(secondNameOf(kept.file));
  }
  return 0;
}

// Before the record: each file a step replaces or deletes gets its second name, another link to it
// where the file system takes links; elsewhere a copy for a file replaced, and a file deleted is moved
// there by its step instead of being given up. A file that is not there is told as such. Gives false after the alert of the link that failed, with
// every link made so far erased again.
bool keepOldFiles(Host& host, RecordedSteps& record) {
  Disk& disk = host.disk;
  const auto eraseLinks = [&] {
    for (const KeptOld& before : record.kept) {
      if (before.keeping == Keeping::Link) disk.erase(secondNameOf(before.file));
    }
  };
  for (const CommitStep& step : record.steps) {
    if (keepingOf(record, step.file) != Keeping::Unknown) continue;
    const std::string second = secondNameOf(step.file);
    Duplication way = Duplication::Copy;
    // A file under a link gets its second name beside the file the link leads to, where a link to it
    // can be made; where none can, its copy serves, since moving the link aside would keep no file.
    LinkLook look;
    const bool underLink = disk.lookAtLink(step.file, look) == 0 && look.isLink;
    const int error = underLink ? 0 : disk.checkDuplicate(step.file, second, way);
    if (underLink) way = Duplication::Link;
    // A deletion always keeps its file aside when it cannot link it, whether or not it is there: its
    // step finds out.
    KeptOld kept{step.file, Keeping::Aside};
    if (error == kFileNotFound || error == kPathNotFound) {
      if (step.kind != CommitStep::Kind::Delete) kept.keeping = Keeping::None;
    } else if (error != 0) {
      alertNoRead(host.console, shownName(step.file, record.outside));
      eraseLinks();
      return false;
    } else if (way == Duplication::Link || step.kind != CommitStep::Kind::Delete) {
      // A file that is replaced is kept as a copy where no link can be made: moving it aside would
      // move a link under its name (which a host that follows no link replaces) rather than the file,
      // and leave no file under its name between the two renames.
      Duplication made = Duplication::Link;
      if (const int failed = disk.duplicate(step.file, second, step.file, /*mayLink=*/true, made); failed != 0) {
        // A second name made without being durable could be gone after a power cut, under a step
        // that needs it: it goes again, as the others do.
        if (failed == kNotMadeDurable) disk.erase(second);
        if (toldChangedSinceLooked(host, step.file, shownName(step.file, record.outside))) {
          // Said so.
        } else if (failed == kDiskWriteFailed) {
          alertNoWrite(host.console, shownName(second, record.outside));
        } else {
          alertNoCreate(host.console, shownName(second, record.outside));
        }
        eraseLinks();
        return false;
      }
      // A deletion whose file the file system refused to link after all goes aside at its step.
      if (made == Duplication::Link || underLink || step.kind != CommitStep::Kind::Delete) {
        kept.keeping = Keeping::Link;
      } else {
        disk.erase(second);
      }
    }
    record.kept.push_back(std::move(kept));
  }
  return true;
}

// The line of a commit whose undo stopped too: the file, and what could not be done to it.
void tellUndoStopped(Console& console, const UndoFailure& failure) {
  writeColored(console, Colour::LightCyan, kCommitRecord);
  if (failure.file.empty()) {
    // Every step was taken back; only the record itself would not go.
    writeLineColored(console, Colour::LightRed, " stays: the changes were taken back, but it could not be deleted.");
  } else {
    writeLineColored(console, Colour::LightRed, " stays: the changes could not be taken back at " + failure.file + ",");
    writeLineColored(console, Colour::LightRed, failure.step + ".");
  }
  writeLineColored(console, Colour::LightRed, "Once the disk takes changes again, run the program again.");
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

void tellChanged(Console& console, std::string_view shown) {
  writeColored(console, Colour::LightCyan, shown);
  writeLineColored(console, Colour::LightRed,
                   " changed while the run prepared its changes: the run puts none of them in place.");
}

}  // namespace

bool toldChangedSinceLooked(Host& host, std::string_view name, std::string_view shown) {
  if (host.disk.whyDenied(name).denial != Denial::Changed) return false;
  tellChanged(host.console, shown);
  return true;
}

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
    // A directory is looked at by its name and a backslash ("DATA\\"), and shown by its name alone.
    std::string_view name = before.name;
    if (name.size() > 1 && name.ends_with('\\')) name.remove_suffix(1);
    tellChanged(host_.console, shownName(name, outside_));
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
  RecordedSteps record{steps_, outside_, {}, eraseAfterwards_, {}};
  // The directory the moves go into is kept by its identity too, so that a later run finishes them
  // in that directory alone, not in another put under its path.
  if (!outside_.empty() && host_.disk.lookAtFile(std::string(kOutside), record.outsideIdentity) != 0) {
    alertNoRead(host_.console, outside_);
    return Outcome::NotBegun;
  }
  if (!keepOldFiles(host_, record)) return Outcome::NotBegun;
  const RecordWriting written = writeRecord(host_, record);
  if (written == RecordWriting::NotWritten) {
    for (const KeptOld& kept : record.kept) {
      if (kept.keeping == Keeping::Link) host_.disk.erase(secondNameOf(kept.file));
    }
    return Outcome::NotBegun;
  }
  // From here the temporary files are the record's: should a step fail, the next run needs them.
  for (auto& replacement : replacements_) replacement->keep();
  if (whenRecorded_) whenRecorded_();
  StepStates states(record.steps.size(), StepState::NotTaken);
  if (written == RecordWriting::Written && takeSteps(host_, record, states)) {
    const int removed = removeRecord(host_, record, /*ownCommit=*/true);
    if (removed == 0) return Outcome::Committed;
    if (removed != kNotMadeDurable) {
      tellRecordKept(host_.console, "keeps the changes not yet in place: put right what the line above says, and "
                                    "run the program again to finish them.");
    }
    return Outcome::Split;
  }
  // A step that fails takes back every one before it: the game is as it was.
  UndoFailure failure;
  if (undoSteps(host_, record, states, failure)) {
    if (whenUndone_) whenUndone_();
    return Outcome::Undone;
  }
  tellUndoStopped(host_.console, failure);
  return Outcome::Split;
}

std::string secondNameOf(std::string_view name) {
  std::string kept(name);
  if (!kept.empty()) kept.back() = '~';
  return kept;
}

bool commitRecorded(Disk& disk) { return isThere(disk, kCommitRecord); }

namespace {

// The record as a later run finds it: its steps, or why the run takes none of them.
struct FoundRecord {
  RecordedCommit state = RecordedCommit::None;  // None, Unreadable (refused or unreadable) or Unfinished
  std::optional<RecordedSteps> record;
  std::string refusal;      // words after the record's name: why it is refused
  bool readFailed = false;  // it could not be read at all
  bool outsideLost = false;  // its outside directory is not the one its run worked in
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
  found.refusal = strayStepOf(plan, *found.record);
  if (found.refusal.empty()) found.state = RecordedCommit::Unfinished;
  // A backup directory that is not the one the record was made for takes no step of it: a commit
  // that kept the old files beside them is taken back in the game alone (its backup lost), and any
  // other is refused.
  if (found.refusal.empty() && outsideChanged(disk, *found.record)) {
    if (undoable(*found.record)) {
      found.outsideLost = true;
    } else {
      found.state = RecordedCommit::Unreadable;
      found.refusal = " names " + found.record->outside +
                      " as the backup's directory, which is no longer the directory the backup went to";
    }
  }
  return found;
}

}  // namespace

std::string refusedCommitRecord(Disk& disk, const ProgramPlan& plan) {
  const FoundRecord found = findRecord(disk, plan);
  if (found.readFailed) return " cannot be read";
  return found.refusal;
}

namespace {

void tellBackupLost(Console& console, std::string_view directory) {
  writeColored(console, Colour::LightCyan, directory);
  writeLineColored(console, Colour::LightRed, " lost files of the backup that an interrupted run made there:");
  writeLineColored(console, Colour::LightRed, "that run's changes were taken back with it, and nothing was changed.");
}

void tellTakenBack(Console& console) {
  writeLineColored(console, Colour::Green, "The changes of an interrupted run could not all be put in place and");
  writeLineColored(console, Colour::Green, "were taken back: the game is as it was before that run.");
}

// A record whose backup directory is gone or made anew (a file system that did not outlive a
// restart): the backup it made is lost, so its commit is taken back in the game alone, and nothing is
// done in the directory under that path, which is not the one the record was made for.
RecordedCommit takeBackWithoutOutside(Host& host, const RecordedSteps& record) {
  Console& console = host.console;
  StepStates states;
  for (const CommitStep& step : record.steps) {
    states.push_back(isOutsideName(step.file) ? StepState::NotTaken
                                              : stateOf(host.disk, step, keepingOf(record, step.file)));
  }
  UndoFailure failure;
  if (!undoable(record)) {
    tellRecordKept(console, "stays: the changes of an interrupted run could not all be put in place. Put right "
                            "what the line above says, and run again.");
    return RecordedCommit::Unfinished;
  }
  if (!undoSteps(host, record, states, failure, /*outsideToo=*/false)) {
    tellUndoStopped(console, failure);
    return RecordedCommit::Unfinished;
  }
  tellBackupLost(console, record.outside);
  tellTakenBack(console);
  return RecordedCommit::Undone;
}

}  // namespace

RecordedCommit finishRecordedCommit(Host& host, const ProgramPlan& plan) {
  Disk& disk = host.disk;
  Console& console = host.console;
  const FoundRecord found = findRecord(disk, plan);
  if (found.state == RecordedCommit::None) return RecordedCommit::None;
  if (found.readFailed) {
    alertNoRead(console, kCommitRecord);
    return RecordedCommit::Unreadable;
  }
  // A record that cannot be read as one is refused as the check refuses it: no commit writes one.
  if (!found.refusal.empty()) {
    tellRecordRefused(console, kCommitRecord, found.refusal);
    return RecordedCommit::Unreadable;
  }
  const RecordedSteps& record = *found.record;
  // From here the record holds the game's files: an interrupt leaves them for the next run.
  interrupted_run::commitStarts();
  if (found.outsideLost) return takeBackWithoutOutside(host, record);
  if (!record.outside.empty()) disk.placeOutside(record.outside);
  StepStates states = statesOf(disk, record);
  const bool takingBack = std::find(states.begin(), states.end(), StepState::TakenBack) != states.end();
  // A file of the backup found under neither of its names is one the backup's directory lost (a file
  // system that does not outlive a restart): the commit is taken back, so that the old game is never
  // given up without the backup the operator asked for.
  bool backupLost = false;
  for (std::size_t k = 0; k < states.size(); ++k) {
    if (states[k] == StepState::TakenBack && isOutsideName(record.steps[k].file)) backupLost = true;
  }
  // A commit being undone is undone to the end; any other is finished where every step can be taken.
  if (!takingBack && takeSteps(host, record, states)) {
    if (const int removed = removeRecord(host, record, /*ownCommit=*/false); removed != 0) {
      if (removed != kNotMadeDurable) {
        tellRecordKept(console, "stays: the changes of an interrupted run could not all be put in place. Put "
                                "right what the line above says, and run again.");
      }
      return RecordedCommit::Unfinished;
    }
    writeLineColored(console, Colour::Green, "The changes of an interrupted run were put in place first.");
    return RecordedCommit::Finished;
  }
  if (!undoable(record)) {
    tellRecordKept(console, "stays: the changes of an interrupted run could not all be put in place. Put right "
                            "what the line above says, and run again.");
    return RecordedCommit::Unfinished;
  }
  UndoFailure failure;
  if (!undoSteps(host, record, states, failure)) {
    tellUndoStopped(console, failure);
    return RecordedCommit::Unfinished;
  }
  if (backupLost) tellBackupLost(console, record.outside);
  tellTakenBack(console);
  return RecordedCommit::Undone;
}

void eraseLeftovers(Disk& disk, const std::vector<std::string>& temporaryFiles) {
  for (const std::string& name : temporaryFiles) {
    if (isThere(disk, name)) disk.erase(name);
  }
}

}  // namespace quorvex
