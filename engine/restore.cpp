/*
 * Puts a backup's files back in place of the game's, or only tells whether that could be done.
 * Both ways in share one look, which reads the backup's list, measures its files, checks the
 * game's side, and gathers findings to show and reasons that block. A restore looks twice: once to
 * ask the operator, and again after an earlier commit is settled and leftovers are erased; the
 * second look decides what is copied. Copies are staged beside the game's files and handed to one
 * commit, so a copy that fails leaves those files untouched. The look also sets the disk's outside
 * directory, on which the copying relies.
 */
#include "engine/restore.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/backup.h"
#include "engine/backup_list.h"
#include "engine/backup_names.h"
#include "engine/commit.h"
#include "engine/game_assessment.h"
#include "engine/own_record.h"
#include "engine/room_figures.h"
#include "engine/run_look.h"
#include "engine/run_steps.h"
#include "engine/small_text.h"
#include "engine/version_stamp.h"
#include "toolkit/alerts.h"
#include "toolkit/file_checks.h"
#include "toolkit/interrupted_run.h"
#include "toolkit/open_file.h"
#include "toolkit/output.h"
#include "toolkit/prompts.h"
#include "toolkit/replacement.h"
#include "toolkit/text.h"

namespace quorvex {

namespace {

// The directory part of a game name ("" for the game directory itself).
std::string directoryOf(std::string_view name) {
  // Cuts at the last backslash: "DATA\USERS.DAT" gives "DATA", and a name without one gives "".
  const std::size_t cut = name.rfind('\\');
  return cut == std::string_view::npos ? std::string() : std::string(name.substr(0, cut));
}

// What a restore would put back, and whether it can: the one look that the restore and its check
// share, as the run and its check share theirs.
struct RestoreLook {
  // Held by pointer, so a finding keeps its address while the vector grows.
  std::vector<std::unique_ptr<Finding>> findings;  // in the order the check tells them
  // These alone decide canGoAhead(); a finding marked as a problem does not block by itself. The
  // check quotes the first one in its last line.
  std::vector<std::string> reasons;                // why the restore cannot go ahead, first first
  // Names here have the plan's spelling, not the list's, so they can be compared exactly later on.
  std::vector<BackupList::File> files;             // what it puts back, in the list's order
  // The game's stamp, where the backup holds none: the run that made the backup made it.
  bool removesStamp = false;
  bool canGoAhead() const { return reasons.empty(); }
};

// Fills the caller's RestoreLook in one call of run(). A step that the later ones build on gives
// false, or no list, after it has recorded its own problem, so run() just stops.
class RestoreAssessor {
 public:
  RestoreAssessor(Host& host, const ProgramPlan& plan, std::string_view directory, RestoreLook& look)
      : host_(host), plan_(plan), directory_(directory), a_(look) {}

  void run() {
    // Must come first: every name made with outsideName() is looked up in the directory set here.
    // It stays set after the look, and prepareCopies reads the backup through it without setting
    // it again.
    host_.disk.placeOutside(directory_);
    if (!lookAtDirectory()) return;
    const std::optional<BackupList> list = readList();
    // The program is compared before the files, because the names that lookAtBackupFiles accepts
    // come from this program's plan and would be the wrong measure for another's backup.
    if (!list || !sameProgram(*list)) return;
    if (!lookAtBackupFiles(*list)) return;
    // From here on a problem does not end the look, so the operator hears of every file, directory
    // and stamp that is in the way at once.
    for (const BackupList::File& file : a_.files) lookAtGameFile(file);
    lookAtStamp();
    lookAtDirectories();
    lookAtRoom();
  }

 private:
  Console& finding(bool problem = false) { return addFinding(a_.findings, problem); }

  void line(std::string_view name, Colour colour, std::string_view text, bool problem = false) {
    addFileLine(a_.findings, name, colour, text, problem);
  }

  // The way to block a restore: it adds both the red finding and the reason. A finding added
  // through line() or finding() alone is shown but leaves canGoAhead() true.
  void problem(std::string_view name, std::string_view text, std::string why) {
    line(name, Colour::LightRed, text, true);
    a_.reasons.push_back(std::move(why));
  }

  // For messages only; calls on the disk take outsideName(name) itself.
  std::string shown(std::string_view name) const { return shownName(outsideName(name), directory_); }

  // Only the error code counts, not the number of entries. An empty directory passes here and is
  // turned down by readList, which finds no list in it.
  bool lookAtDirectory() {
    std::uint64_t entries = 0;
    switch (host_.disk.countEntries(std::string(kOutside), entries)) {
      case 0: return true;
      case kFileNotFound:
      case kPathNotFound: problem(directory_, " is not there.", directory_ + " is not there"); return false;
      default:
        problem(directory_, " is no directory that can be looked into.", directory_ + " cannot be looked into");
        return false;
    }
  }

  // Gives no list on each failure, with the problem already recorded. A missing list, an
  // unreadable one and one that does not parse are told apart, since each asks something else of
  // the operator.
  std::optional<BackupList> readList() {
    std::string text;
    const int error = readSmallText(host_.disk, outsideName(kBackupList), text);
    if (error == kFileNotFound || error == kPathNotFound) {
      problem(directory_, " holds no backup of these programs: there is no " + std::string(kBackupList) + " in it.",
              directory_ + " holds no backup");
      // The commit of a run with a backup there may be what is cut short: it is put in place first.
      if (commitRecorded(host_.disk)) {
        // Added with line(), not problem(): the reason is already recorded just above, and this is
        // only the advice that goes with it.
        line(kCommitRecord, Colour::LightRed,
             " records the changes of an interrupted run: run the program once without --restore to finish them.",
             true);
      }
      return std::nullopt;
    }
    if (error != 0) {
      problem(shown(kBackupList), " cannot be read (error " + std::to_string(error) + ").",
              shown(kBackupList) + " cannot be read");
      return std::nullopt;
    }
    std::optional<BackupList> list = parseBackupList(text);
    if (!list) {
      problem(shown(kBackupList), " is not the list of a backup of these programs.",
              directory_ + " holds no backup of these programs");
    }
    return list;
  }

  // Title and both versions must match exactly. For a plan from 0.17 to 0.18, a backup of the same
  // title made from 0.16 to 0.17 is refused.
  bool sameProgram(const BackupList& list) {
    if (list.program == plan_.title && list.oldVersion == plan_.oldVersion && list.newVersion == plan_.newVersion) {
      return true;
    }
    problem(directory_,
            " holds a backup that the Quorvex " + list.program + " made, from " + list.oldVersion + " to " +
                list.newVersion + ": put it back with that program.",
            directory_ + " holds a backup of another program");
    return false;
  }

  // Every file of the list is one of the game's that a run of this program changes, named once, and is
  // in the backup with its size.
  bool lookAtBackupFiles(const BackupList& list) {
    const std::vector<std::string> known = keptNamesOf(plan_);
    // Holds the plan's spelling of each name met, so two spellings that differ only in case count
    // as the same file.
    std::set<std::string> seen;
    bool whole = true;
    for (const BackupList::File& file : list.files) {
      const auto it = std::find_if(known.begin(), known.end(),
                                   [&](const std::string& name) { return upperCase(name) == upperCase(file.name); });
      if (it == known.end() || !seen.insert(*it).second) {
        problem(shown(kBackupList),
                it == known.end() ? " names " + file.name + ", which is no file of the game that this program changes."
                                  : " names " + file.name + " twice.",
                directory_ + " holds no backup of these programs");
        whole = false;
        continue;
      }
      BackupList::File kept{*it, file.bytes};
      const std::string name = outsideName(kept.name);
      std::uint64_t bytes = 0;
      // Taken now and compared with the list's figure, so that a damaged backup is found before
      // the operator is asked. prepareCopies compares again after copying.
      OpenFileSize size = fileSizeOf(name, bytes);
      if (size == OpenFileSize::Missing) {
        problem(shown(kept.name), " is missing from the backup.", shown(kept.name) + " is missing");
        whole = false;
      } else if (size == OpenFileSize::Failed) {
        problem(shown(kept.name), " cannot be read.", shown(kept.name) + " cannot be read");
        whole = false;
      } else if (bytes != kept.bytes) {
        problem(shown(kept.name),
                " holds " + groupedNumber(bytes) + " bytes, where the backup's list says " + groupedNumber(kept.bytes) +
                    ".",
                shown(kept.name) + " is not as the backup made it");
        whole = false;
      }
      // Files with a problem are kept too; that does no harm, as the false result ends the look
      // and the recorded reason keeps the restore from using them.
      a_.files.push_back(kept);
    }
    // The loop leaves an empty list whole. Without this test it would go ahead, and lookAtStamp,
    // meeting no stamp among the files, would have the game's stamp deleted.
    if (list.files.empty()) {
      problem(shown(kBackupList), " names no file.", directory_ + " holds no file to put back");
      whole = false;
    }
    return whole;
  }

  enum class OpenFileSize { Found, Missing, Failed };
  // Opens the file instead of only asking for its presence, so one that is there but cannot be
  // read shows up in the look. The handle is closed before the results are judged, so it is not
  // left open when the size cannot be told.
  OpenFileSize fileSizeOf(const std::string& name, std::uint64_t& bytes) {
    Disk& disk = host_.disk;
    bytes = 0;
    FileHandle handle = kNotOpen;
    const int error = disk.open(name, OpenMode::Read, handle);
    if (error == kFileNotFound || error == kPathNotFound) return OpenFileSize::Missing;
    if (error != 0) return OpenFileSize::Failed;
    const int sized = disk.size(handle, bytes);
    const int closed = disk.close(handle);
    return sized == 0 && closed == 0 ? OpenFileSize::Found : OpenFileSize::Failed;
  }

  // Link, presence, then whether it can be replaced: the order matters, as each test assumes the
  // ones before it let the file through.
  void lookAtGameFile(const BackupList::File& file) {
    Disk& disk = host_.disk;
    const std::string bytes = groupedNumber(file.bytes) + (file.bytes == 1 ? " byte" : " bytes");
    LinkLook link;
    // Only a link that the disk does not follow blocks. If the look at the link itself fails, the
    // tests below judge the file.
    if (disk.lookAtLink(file.name, link) == 0 && link.isLink && !link.followed) {
      problem(file.name,
              " leads through a link of " + link.linkOwner + "'s to " + link.leadsTo +
                  ": the restore follows a link only when it is this user's, root's or the file owner's.",
              file.name + " is a link that the restore does not follow");
      return;
    }
    // A file the game lacks is no problem, since the copy simply takes its name. Whether its
    // directory is there and takes new names is left to lookAtDirectories.
    if (checkFile(disk, file.name) == FilePresence::Missing) {
      line(file.name, Colour::Green, ": the backup's " + bytes + " put back a file the game no longer has.");
      return;
    }
    // The commit will put the copy in the place of this file, so the file must be one that can be
    // removed.
    if (const int error = disk.checkErasable(file.name); error != 0) {
      problem(file.name,
              error == kAccessDenied ? " cannot be replaced: it, or its directory, is read-only."
                                     : " cannot be replaced (error " + std::to_string(error) + ").",
              file.name + " cannot be replaced");
      return;
    }
    line(file.name, Colour::Green, ": the backup's " + bytes + " replace the game's file.");
  }

  // A backup without the game's stamp is of a game that had none: the stamp that the run made goes.
  void lookAtStamp() {
    for (const BackupList::File& file : a_.files) {
      // An exact comparison is enough, because lookAtBackupFiles stored the plan's spelling of
      // each name.
      if (file.name == kStampFile) return;
    }
    Disk& disk = host_.disk;
    if (checkFile(disk, kStampFile) == FilePresence::Missing) return;
    if (const int error = disk.checkErasable(kStampFile); error != 0) {
      problem(kStampFile,
              error == kAccessDenied ? " cannot be deleted: it, or its directory, is read-only."
                                     : " cannot be deleted (error " + std::to_string(error) + ").",
              std::string(kStampFile) + " cannot be deleted");
      return;
    }
    line(kStampFile, Colour::Green, ": the game had none before the run, so the restore deletes it.");
    // Set only once the stamp is known to be there and erasable. It makes confirmRestore announce
    // the deletion and prepareCopies hand it to the commit.
    a_.removesStamp = true;
  }

  // Each directory that gets a copy must take new names.
  void lookAtDirectories() {
    std::map<std::string, int> directories;
    for (const BackupList::File& file : a_.files) {
      // One entry for each directory, starting at 0 and holding the first error met. Later files
      // of a directory that already failed are not tried, so it is reported once however many
      // files it takes.
      int& error = directories.try_emplace(directoryOf(file.name), 0).first->second;
      if (error == 0) error = host_.disk.checkCreatable(stagedNameOf(file.name), file.name);
    }
    for (const auto& [directory, error] : directories) {
      const std::string shownDirectory = directory.empty() ? std::string("The game directory") : directory;
      if (error == kPathNotFound) {
        problem(shownDirectory, " is not there: make it, and run again.", shownDirectory + " is not there");
      } else if (error != 0) {
        problem(shownDirectory, " does not take new files.", shownDirectory + " does not take new files");
      }
    }
  }

  // Until its commit each copy stands beside the file it replaces.
  void lookAtRoom() {
    if (!a_.canGoAhead()) return;
    struct Room {
      DiskRoom disk;
      std::uint64_t needed = 0;
    };
    // Keyed by file system, as the game's directories may lie on different disks. Each disk must
    // have room for the copies that land on it, not for the whole backup.
    std::map<std::uint64_t, Room> rooms;
    auto need = [&](const std::string& name, const std::string& replacing, std::uint64_t bytes) {
      DiskRoom disk;
      if (host_.disk.room(name, replacing, disk) != 0) return false;
      Room& room = rooms.try_emplace(disk.fileSystem, Room{disk, 0}).first->second;
      // The block size is raised to at least 1 because roomFor divides by it. With blocks of 4,096
      // bytes, an 11-byte file needs one block for its bytes and two beside it: 12,288 bytes.
      room.needed += roomFor(bytes, std::max<std::uint64_t>(disk.blockSize, 1));
      return true;
    };
    // The commit writes a record of its own, so its room is counted with the copies. The first
    // disk that gives no figures ends the counting.
    bool told = need(std::string(kCommitRecordTemporary), "", kCommitRecordBytes);
    for (const BackupList::File& file : a_.files) told = told && need(stagedNameOf(file.name), file.name, file.bytes);
    // Told as a plain finding without a reason: not knowing the room does not stop the restore.
    if (!told) {
      writeLineColored(finding(), Colour::White, "The room left on the disk cannot be told.");
      return;
    }
    for (const auto& [fileSystem, room] : rooms) {
      // The pair is worded so that the two differ when the amounts do. 2,710,000 free and
      // 2,740,000 needed would both read "2.7 MB", so they come out as "2.71 MB" and "2.74 MB".
      const auto [free, needed] = roomFigures(room.disk.freeBytes, room.needed);
      // Exactly enough room passes.
      if (room.disk.freeBytes < room.needed) {
        writeLineColored(finding(true), Colour::LightRed,
                         "The disk has " + free + " free, and the restore needs " + needed +
                             ", every copy beside the file it replaces.");
        a_.reasons.push_back("the disk has too little room for the restore");
      } else {
        writeLineColored(finding(), Colour::Green,
                         "The disk has " + free + " free; the restore needs " + needed +
                             ", every copy beside the file it replaces.");
      }
    }
  }

  Host& host_;
  // Borrowed, like host_ and a_: all three must outlive the assessor, which lookAtRestore creates
  // and drops within one statement.
  const ProgramPlan& plan_;
  std::string directory_;
  RestoreLook& a_;
};

// Starts from an empty look each time, so a second call owes nothing to what the first one found.
RestoreLook lookAtRestore(Host& host, const ProgramPlan& plan, std::string_view directory) {
  RestoreLook look;
  RestoreAssessor(host, plan, directory, look).run();
  return look;
}

// For a restore that stops: the green lines on what would have worked are left out. checkRestore
// shows them all.
void reportProblems(Console& console, const RestoreLook& look) {
  for (const auto& finding : look.findings) {
    if (finding->problem) finding->text.showOn(console);
  }
}

// What the restore will put back, the warning, and the one confirmation, as a run asks its own.
bool confirmRestore(Console& console, std::string_view directory, const RestoreLook& look) {
  writeColored(console, Colour::LightGreen, "This program will put back the following files from ");
  writeColored(console, Colour::LightCyan, directory);
  writeLineColored(console, Colour::LightGreen, " :");
  for (const BackupList::File& file : look.files) writeLineColored(console, Colour::LightCyan, " " + file.name);
  if (look.removesStamp) {
    writeColored(console, Colour::LightGreen, "and will delete ");
    writeColored(console, Colour::LightCyan, kStampFile);
    writeLineColored(console, Colour::LightGreen, ", which the run made.");
  }
  writeBlankLine(console);
  writeBlankLine(console);
  writeLineColored(console, Colour::LightRed,
                   "Whatever the game wrote to these files since the backup was made is lost.");
  // A refused answer leaves here as a RefusedAnswer exception, which restoreProgram catches.
  return askToGoAhead(console, "Put the backup back");
}

// Each file of the backup copied beside the game's file it replaces, durable, for the commit to move
// into place. Gives false after the alert of the copy that failed.
bool prepareCopies(Host& host, std::string_view directory, const RestoreLook& look, Commit& commit) {
  Console& console = host.console;
  for (const BackupList::File& file : look.files) {
    writeColored(console, Colour::Green, "Putting back ");
    writeColored(console, Colour::LightCyan, file.name);
    writeColored(console, Colour::Green, "...");
    auto copy = std::make_unique<Replacement>(host.disk, file.name, stagedNameOf(file.name));
    Duplication made = Duplication::Copy;
    // Never a link: the game's file must not share its bytes with the backup, which the game would
    // then write through.
    const int error =
        host.disk.duplicate(outsideName(file.name), copy->temporary(), file.name, /*mayLink=*/false, made);
    if (error != 0) {
      // Without adopting it, the Replacement would not count the file as its own and would leave
      // it lying beside the game's.
      if (error == kNotMadeDurable) copy->adopt();  // there, but not for good: it goes again
      if (error == kDiskWriteFailed) {
        alertNoWrite(console, copy->temporary());
      } else if (error == kReadPastEnd) {
        alertNoRead(console, shownName(outsideName(file.name), directory));
      } else {
        alertNoCreate(console, copy->temporary());
      }
      return false;
    }
    // From here the Replacement owns the staged file, so each early return below also removes it.
    copy->adopt();
    // The copy holds what the look found and the list names, or the backup's file changed since.
    std::uint64_t copied = 0;
    OpenFile copyFile(host.disk);
    if (host.disk.open(copy->temporary(), OpenMode::Read, copyFile.handle) != 0 ||
        host.disk.size(copyFile.handle, copied) != 0 || copyFile.close() != 0) {
      alertNoRead(console, copy->temporary());
      return false;
    }
    // Catches a backup file that changed after the look. If the list says 11 bytes and the copy
    // holds 21, the restore stops, and the copies already handed over go unused because the commit
    // never runs.
    if (copied != file.bytes) {
      console.endOpenLine();
      writeColored(console, Colour::LightCyan, shownName(outsideName(file.name), directory));
      writeLineColored(console, Colour::LightRed,
                       " changed while the restore copied it: it holds " + groupedNumber(copied) +
                           " bytes, where the backup's list says " + groupedNumber(file.bytes) + ".");
      return false;
    }
    writeLineColored(console, Colour::White, " DONE.");
    // Only registers the move. The game's file is not replaced until commit.run().
    commit.move(std::move(copy));
  }
  // Goes into the same commit as the moves, so the stamp cannot vanish while the files stay as the
  // run left them, or the other way round.
  if (look.removesStamp) commit.deleteFile(kStampFile);
  return true;
}

}  // namespace

int restoreProgram(Host& host, const ProgramPlan& plan, std::string_view directory) {
  Console& console = host.console;
  interrupted_run::runBegins();
  showStartScreen(console, plan.title, plan.oldVersion, plan.newVersion);
  {
    // Serves the question only; the block ends its life before anything is changed, so the later
    // steps cannot use it by mistake.
    const RestoreLook first = lookAtRestore(host, plan, directory);
    if (!first.canGoAhead()) {
      reportProblems(console, first);
      return endWithNothingChanged(console);
    }
    try {
      // Declining is a normal end: status 0, and no earlier commit or leftover has been touched
      // yet.
      if (!confirmRestore(console, directory, first)) return 0;
    } catch (const RefusedAnswer& refused) {
      return endWithRefusedAnswer(console, refused);
    }
  }

  // As a run: an earlier commit cut short is finished first, and leftovers go.
  const RecordedCommit earlier = finishRecordedCommit(host, plan);
  // From here on, a restore that stops changes nothing more than the earlier commit it finished or
  // took back, and says so.
  const bool changedFirst = earlier == RecordedCommit::Finished || earlier == RecordedCommit::Undone;
  // Only a settled state lets the restore go on. Unfinished returns without the line that nothing
  // was changed, which might not be true then; Unreadable can still say it.
  switch (earlier) {
    case RecordedCommit::Unfinished:
      writeBlankLine(console);
      pressAKey(console);
      return 1;
    case RecordedCommit::Unreadable: return endWithNothingChanged(console);
    case RecordedCommit::None:
    case RecordedCommit::Finished:
    case RecordedCommit::Undone: break;
  }
  // Comes after the earlier commit is settled: erased sooner, a staged copy which that commit
  // still had to move could be lost.
  eraseLeftovers(host.disk, temporaryFilesOf(plan));
  if (!eraseBackupLeftovers(host, plan)) return endWithNothingChanged(console, changedFirst);

  // The look again, now that nothing is left half done: the one the restore goes by.
  const RestoreLook look = lookAtRestore(host, plan, directory);
  // The operator is not asked again, but the game may differ from what the first look saw, for
  // instance through the commit just finished. A problem found now still stops the restore before
  // the first copy.
  if (!look.canGoAhead()) {
    reportProblems(console, look);
    return endWithNothingChanged(console, changedFirst);
  }
  Commit commit(host);
  // On failure the Commit is dropped without having run, which leaves the game's files alone.
  if (!prepareCopies(host, directory, look, commit)) return endWithNothingChanged(console, changedFirst);
  switch (commit.run()) {
    case Commit::Outcome::NotBegun:
    case Commit::Outcome::Undone: return endWithNothingChanged(console, changedFirst);
    // The one outcome after which the game may be partly changed, so the line that nothing was
    // changed is not written.
    case Commit::Outcome::Split:
      writeBlankLine(console);
      pressAKey(console);
      return 1;
    case Commit::Outcome::Committed: break;
  }
  writeBlankLine(console);
  writeColored(console, Colour::Yellow, "DONE!");
  writeColored(console, Colour::Green, " The game is back as it was before the run that made the backup in ");
  writeColored(console, Colour::LightCyan, directory);
  writeLineColored(console, Colour::Green, ".");
  writeBlankLine(console);
  pressAKey(console);
  return 0;
}

// Tells the findings of the same look as the restore, but asks nothing, erases nothing and leaves
// a recorded commit where it is.
int checkRestore(Host& host, const ProgramPlan& plan, std::string_view directory) {
  Console& console = host.console;
  writeLineColored(console, Colour::White,
                   "What a restore from " + std::string(directory) + " would put back. This check changes nothing.");
  writeBlankLine(console);
  if (commitRecorded(host.disk)) {
    // A record that a restore could not act on settles the answer, so the backup is not looked at.
    if (const std::string refusal = refusedCommitRecord(host.disk, plan); !refusal.empty()) {
      tellRecordRefused(console, kCommitRecord, refusal);
      writeBlankLine(console);
      writeLineColored(console, Colour::LightRed,
                       "The restore cannot go ahead: " + recordRefusedReason(kCommitRecord, refusal) + ".");
      return 1;
    }
    writeColored(console, Colour::LightCyan, kCommitRecord);
    writeLineColored(console, Colour::White,
                     " records changes of an interrupted run: a restore puts them in place first, then looks again.");
  }
  // With a commit still recorded, this sees the game before those changes are in place, so a
  // restore's own second look may find something else.
  const RestoreLook look = lookAtRestore(host, plan, directory);
  for (const auto& finding : look.findings) finding->text.showOn(console);
  writeBlankLine(console);
  if (!look.canGoAhead()) {
    // front() is valid here, since canGoAhead() is false only when there is at least one reason.
    writeLineColored(console, Colour::LightRed, "The restore cannot go ahead: " + look.reasons.front() + ".");
    return 1;
  }
  writeLineColored(console, Colour::Green, "The restore can go ahead.");
  return 0;
}

}  // namespace quorvex
