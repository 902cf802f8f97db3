// A run's backup (--backup=DIR): every file the run replaces or deletes, kept as it was before the
// run in a directory of the operator's, under the same name there (DIR/DATA/USERS.DAT), with its
// mode, owner and times. Each file gets its second name before the commit: another link to the same
// file where the directory shares a file system with it that takes links, so that no byte is copied
// and the commit's renames free nothing, else a copy, durable before the commit begins. It is made
// under a name of its own (DIR/DATA/USERS.DA$), and the commit gives it its name, first of all its
// steps, with the list of what the backup holds last: the backup is whole exactly when the commit
// is, a commit that a later run finishes finishes the backup too, and a run that stops before its
// commit takes away everything it made there. A record in the game directory (QXBACKUP.JNL) says,
// while the backup is made, where it goes, so that the run after a crash takes away what it had made.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/commit.h"
#include "engine/program_plan.h"
#include "toolkit/disk.h"
#include "toolkit/host.h"

namespace quorvex {

// Every file of a plan that a backup may hold: its data files, QUORVEX.CFG, the game's stamp and its
// stale files.
std::vector<std::string> keptNamesOf(const ProgramPlan& plan);

// The backup's directory, as a run finds it before it changes anything.
enum class BackupDirectoryState {
  Empty,          // there, and empty: the backup goes into it
  Missing,        // not there, and the directory above it takes it: the run makes it
  NotEmpty,       // it holds something already
  NotADirectory,  // a file of that name
  CannotBeMade,   // not there, and the directory above it is not there or takes no new entries
  Unreadable,     // its entries cannot be counted
};
struct BackupDirectoryLook {
  BackupDirectoryState state = BackupDirectoryState::Empty;
  std::uint64_t entries = 0;  // NotEmpty: how many
  int error = 0;              // CannotBeMade, Unreadable: the disk's error number
  // The probe link (kLinkProbe) that a run stopped at once left there: where it is another name of
  // one of the files the backup keeps, that file's name (`probeLeftBy`), with the probe's identity,
  // and it is not counted among the entries, since the run takes it away; else, where it is there,
  // `strayProbe`, and it counts as any entry.
  std::string probeLeftBy;
  FileFacts probe;
  bool strayProbe = false;
};
// Looks at the outside directory, which the disk has been told, for a backup of the files `kept`.
BackupDirectoryLook lookAtBackupDirectory(Disk& disk, const std::vector<std::string>& kept);

// A file the backup keeps, and how.
struct KeptFile {
  std::string name;  // the game's name of the file
  std::uint64_t bytes = 0;
  Duplication way = Duplication::Link;
};

// What the look found of a backup: its directory and the files it would keep.
struct BackupLook {
  std::string directory;  // as the operator named it
  BackupDirectoryLook place;
  std::vector<KeptFile> files;
};

// Looks at the files `names` as the backup would keep them in the outside directory: each one's size
// and how it would get its second name there. A file that cannot be looked at, or cannot be copied,
// is told in `problems` ("DATA\USERS.DAT cannot be read ...").
std::vector<KeptFile> lookAtKeptFiles(Disk& disk, const std::vector<std::string>& names,
                                      std::vector<std::string>& problems);

// The backup of one run, from its making up to the commit. Whatever it made is taken away again when
// it ends before the commit's record is in place (in the reverse order of its making), the files it
// gave to the commit with the commit itself; declared before the commit, it ends after it.
class BackupStaging {
 public:
  BackupStaging(Host& host, const ProgramPlan& plan, const BackupLook& look);
  BackupStaging(const BackupStaging&) = delete;
  BackupStaging& operator=(const BackupStaging&) = delete;
  ~BackupStaging();

  // Writes its record, makes the directories, gives each file its second name there and writes the
  // list, under its progress line, each made durable; then hands the files to `commit`, whose moves
  // give them their names, and from whose record on nothing is taken away any more. Gives false after
  // the alert of the step that failed.
  bool stage(Commit& commit);

 private:
  // Takes away the probe link an earlier run left in the backup's directory, where the look found
  // it another name of a file the backup keeps and it still is; says so and gives false where it
  // cannot.
  bool takeAwayProbeLeftover();
  bool writeRecord();
  bool recordIdentity();
  // Adds a whole line to the record, durably.
  bool addToRecord(const std::string& line);
  bool makeDirectory(const std::string& directory);
  bool makeDirectories();

  Host& host_;
  const ProgramPlan& plan_;
  const BackupLook& look_;
  bool recordWritten_ = false;
  std::vector<std::string> madeDirectories_;  // in the order made
  bool committed_ = false;
};

// What a backup that an earlier run began and never committed left (its record in the game directory
// says where): its files under their own names there, the directories it made, and the record. Only
// where no commit record claims it; silent, like the erasure of temporary files. A record that is not
// the run's own, or whose directory is no longer the one it names, is refused with its line before
// anything is erased, and gives false.
bool eraseBackupLeftovers(Host& host, const ProgramPlan& plan);

// Where an earlier run's unfinished backup went, as its record says: "" where there is no such record.
std::string unfinishedBackupDirectory(Disk& disk, const ProgramPlan& plan);

// Why eraseBackupLeftovers() would refuse the record there is, as words after its name; "" for none.
std::string refusedBackupRecord(Disk& disk, const ProgramPlan& plan);

}  // namespace quorvex
