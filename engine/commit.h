// The commit of a run: the one step that changes what the old game reads. Everything before it only
// writes new files beside the old ones (each data file's temporary file, TEMP.CFG); the commit then
// deletes the stale files and puts every new file in its old one's place. It records first, durably,
// what it will do, so that a crash part way cannot leave the game split: the next run finds the record
// and finishes the commit (every step can be taken again), and only then looks at the game. Before
// the record, every file it replaces or deletes gets a second name beside it (another link, or, where
// the file system takes none, the step moves the file there instead of giving it up), so that a step
// that cannot be taken, now or by the next run, takes back every step before it: the game is then as
// it was. Only where taking back fails too does the record stay.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/program_plan.h"
#include "toolkit/host.h"
#include "toolkit/replacement.h"

namespace quorvex {

// The commit's record in the game directory, made under its temporary name and renamed into place
// once it is whole and durable.
inline constexpr std::string_view kCommitRecord = "QXCOMMIT.JNL";
inline constexpr std::string_view kCommitRecordTemporary = "QXCOMMIT.TMP";

// One step of a commit: a file to delete, a temporary file to put in place of the file it replaces
// as its new version (with that file's mode and owner), or a file to move into place as it is (a
// file of a backup taking its name, or one put back from a backup).
struct CommitStep {
  enum class Kind { Delete, Replace, Move } kind = Kind::Delete;
  std::string file;       // the file deleted, replaced or moved into place
  std::string temporary;  // Replace, Move: the file that takes its place
};

// The steps a run has prepared, and the temporary files behind them, until they are committed; a
// commit that never comes (a failure, an answer that runs out, a fatal stop) erases every temporary
// file it holds as it goes, and nothing of the game has changed.
class Commit {
 public:
  explicit Commit(Host& host) : host_(host) {}

  // A stale file that the commit deletes.
  void deleteFile(std::string_view name);
  // A new file, written whole and durable, that the commit puts in place of the file it replaces.
  void replace(std::unique_ptr<Replacement> prepared);
  // A file, whole and durable, that the commit moves into place as it is, before any deletion or
  // replacement: so a backup's files are all in it before the first old file is given up.
  void move(std::unique_ptr<Replacement> prepared);
  // The outside directory that the moved files lie in, as the disk was told it: the record keeps it,
  // so that a later run finishes the moves there.
  void outsideIn(std::string_view hostPath) { outside_ = hostPath; }
  // A file the commit erases once its record is gone (the record of a backup in the making).
  void eraseAfterwards(std::string_view name) { eraseAfterwards_.emplace_back(name); }
  // What to do the moment the record is in place, from where the record holds the commit whatever
  // comes (a fatal stop, a crash).
  void whenRecorded(std::function<void()> recorded) { whenRecorded_ = std::move(recorded); }
  // What to do when a step failed and every step before it was taken back, the record gone.
  void whenUndone(std::function<void()> undone) { whenUndone_ = std::move(undone); }

  bool empty() const { return steps_.empty(); }

  // Records the steps, takes them in order, and removes the record. A record that cannot be written
  // changes nothing; a step that fails is told where it fails, with the alert of its file, and every
  // step before it is taken back (Undone). Where that fails too, or the record cannot be removed, it is
  // told and the record stays (Split): the next run finishes or undoes the commit.
  enum class Outcome { Committed, NotBegun, Undone, Split };
  Outcome run();

 private:
  Host& host_;
  std::vector<CommitStep> steps_;
  std::vector<std::unique_ptr<Replacement>> replacements_;
  // What each name a step takes looked like when the step was prepared (the file, its temporary file
  // and its directory): the commit begins only where each is still the same, so that a file or a
  // directory swapped in since, during the questions, is not touched.
  struct Looked {
    std::string name;
    int error = 0;
    FileFacts facts;
  };
  void lookAt(std::string_view name);
  bool unchangedSinceLooked();
  std::vector<Looked> looked_;
  std::string outside_;
  std::vector<std::string> eraseAfterwards_;
  std::function<void()> whenRecorded_;
  std::function<void()> whenUndone_;
};

// The second name a file of the game is kept under while a commit may still have to put it back: its
// name with the last character a '~' ("DATA\USERS.DA~"), which no file of the game has.
std::string secondNameOf(std::string_view name);

// What a run found of an earlier run's commit.
enum class RecordedCommit {
  None,        // no record: nothing was left half done
  Finished,    // a record, whose every step is now taken
  Unfinished,  // a record whose steps could neither all be taken nor taken back: told, and the record kept
  Undone,      // a record whose steps could not all be taken, and were taken back: the game is as it was
  Unreadable,  // a record that cannot be read: told, and nothing done
};

// Finishes the commit an earlier run of this plan recorded and did not get to the end of, or, where one
// of its steps cannot be taken (or it was being taken back), takes it back; says which in one line. A
// record that is not the run's own, or that names a step no commit of the plan takes, is refused
// (Unreadable) with its line, before any step.
RecordedCommit finishRecordedCommit(Host& host, const ProgramPlan& plan);

// Why finishRecordedCommit() would refuse the record there is, as words after its name ("" for none,
// or for a record it takes): what the check says of it.
std::string refusedCommitRecord(Disk& disk, const ProgramPlan& plan);

// Whether there is a commit record, for the check to tell: it changes nothing.
bool commitRecorded(Disk& disk);

// Says that the file under `name` (shown as `shown`) is another than the one the run first found
// there, where that is why it did not open or get a second name, and gives whether it said so: the
// run then puts none of its changes in place, as the commit refuses a file that changed.
bool toldChangedSinceLooked(Host& host, std::string_view name, std::string_view shown);

// Erases what an earlier run left of files it never put in place (its temporary files, where no
// record says they are a commit's), without a word: they are no part of the game.
void eraseLeftovers(Disk& disk, const std::vector<std::string>& temporaryFiles);

}  // namespace quorvex
