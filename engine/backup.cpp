#include "engine/backup.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "engine/backup_list.h"
#include "engine/backup_names.h"
#include "engine/own_record.h"
#include "engine/small_text.h"
#include "engine/version_stamp.h"
#include "toolkit/alerts.h"
#include "toolkit/file_checks.h"
#include "toolkit/open_file.h"
#include "toolkit/output.h"
#include "toolkit/replacement.h"
#include "toolkit/text.h"

namespace quorvex {

namespace {

// The record of a backup in the making: where it goes, and whether the run makes its directory; then,
// once that directory is there, its device and inode, so that a later run takes away files in that
// directory alone and not in another one put under its path since. The record is written whole
// before the directory is made and the identity added behind its end once it is: a record without
// it tells of a directory in which nothing was made yet. Behind the identity, one line for each
// directory below it and each file that the run makes there, added durably before it is made, so
// that a later run takes away what this run made and nothing else (another game's backup into the
// same directory): the directory by its name in the game ("subdirectory\tDATA"), the file by the
// game's name of the file it keeps ("staged\tDATA\USERS.DAT", for DATA\USERS.DA$ there). Each
// names only what the plan keeps; a line cut short by a crash names nothing that was made.
constexpr std::string_view kRecordHeading = "Quorvex maintenance: a backup in the making";
constexpr std::string_view kRecordEnd = "end";
constexpr std::string_view kSubdirectory = "subdirectory";
constexpr std::string_view kStaged = "staged";

struct BackupRecord {
  std::string directory;
  bool made = false;
  std::optional<FileFacts> identity;
  std::vector<std::string> subdirectories;  // in the order made
  std::vector<std::string> staged;          // the game's names of the files whose staged names were made
  std::string strayLine;                    // a whole line that no run of this program writes
};

std::string recordText(const BackupRecord& record) {
  return std::string(kRecordHeading) + "\r\ndirectory\t" + record.directory + "\r\nmade\t" +
         (record.made ? "yes" : "no") + "\r\n" + std::string(kRecordEnd) + "\r\n";
}

std::string identityLine(const FileFacts& identity) {
  return "identity\t" + std::to_string(identity.device) + "\t" + std::to_string(identity.inode) + "\r\n";
}

std::optional<BackupRecord> parseRecord(std::string_view text) {
  const std::string heading = std::string(kRecordHeading) + "\r\ndirectory\t";
  if (!text.starts_with(heading)) return std::nullopt;
  text.remove_prefix(heading.size());
  const std::size_t end = text.find("\r\n");
  if (end == std::string_view::npos || end == 0) return std::nullopt;
  BackupRecord record{std::string(text.substr(0, end)), false, std::nullopt};
  text.remove_prefix(end + 2);
  const std::string made = "made\tyes\r\n" + std::string(kRecordEnd) + "\r\n";
  const std::string notMade = "made\tno\r\n" + std::string(kRecordEnd) + "\r\n";
  if (text.starts_with(made)) {
    record.made = true;
    text.remove_prefix(made.size());
  } else if (text.starts_with(notMade)) {
    text.remove_prefix(notMade.size());
  } else {
    return std::nullopt;
  }
  // The identity, whole, or nothing of it (a crash cut its writing short), then what was made.
  constexpr std::string_view kIdentity = "identity\t";
  const std::size_t identityEnd = text.find("\r\n");
  if (!text.starts_with(kIdentity) || identityEnd == std::string_view::npos) return record;
  const std::string_view numbers = text.substr(kIdentity.size(), identityEnd - kIdentity.size());
  const std::size_t tab = numbers.find('\t');
  FileFacts identity;
  if (tab == std::string_view::npos || !decimalNumber(numbers.substr(0, tab), identity.device) ||
      !decimalNumber(numbers.substr(tab + 1), identity.inode)) {
    return record;
  }
  record.identity = identity;
  text.remove_prefix(identityEnd + 2);
  for (std::size_t end; (end = text.find("\r\n")) != std::string_view::npos; text.remove_prefix(end + 2)) {
    const std::string_view line = text.substr(0, end);
    const std::size_t cut = line.find('\t');
    const std::string_view kind = line.substr(0, cut);
    const std::string name(cut == std::string_view::npos ? std::string_view() : line.substr(cut + 1));
    if (kind == kSubdirectory && !name.empty()) {
      record.subdirectories.push_back(name);
    } else if (kind == kStaged && !name.empty()) {
      record.staged.push_back(name);
    } else if (record.strayLine.empty()) {
      record.strayLine = line;
    }
  }
  return record;
}

std::string madeLine(std::string_view kind, std::string_view name) {
  return std::string(kind) + "\t" + std::string(name) + "\r\n";
}

// The directory part of a game name ("" for the game directory itself).
std::string directoryOf(std::string_view name) {
  const std::size_t cut = name.rfind('\\');
  return cut == std::string_view::npos ? std::string() : std::string(name.substr(0, cut));
}

// The directories below the backup's that its files go into, each once, in the order of the files;
// a directory inside another after it.
std::vector<std::string> directoriesOf(const std::vector<std::string>& names) {
  std::vector<std::string> directories;
  for (const std::string& name : names) {
    std::string directory = directoryOf(name);
    std::vector<std::string> way;
    while (!directory.empty()) {
      // The climb goes from the inside out, so each step goes in front: A\B\C.DAT gives A, then
      // A\B, and a parent can be made before its child.
      way.insert(way.begin(), directory);
      directory = directoryOf(directory);
    }
    for (const std::string& step : way) {
      if (std::find(directories.begin(), directories.end(), step) == directories.end()) directories.push_back(step);
    }
  }
  return directories;
}

int fileSize(Disk& disk, std::string_view name, std::uint64_t& bytes) {
  bytes = 0;
  OpenFile file(disk);
  if (int error = disk.open(name, OpenMode::Read, file.handle); error != 0) return error;
  if (int error = disk.size(file.handle, bytes); error != 0) return error;
  return file.close();
}

}  // namespace

std::vector<std::string> keptNamesOf(const ProgramPlan& plan) {
  std::vector<std::string> names;
  for (const DataFileRow& row : plan.dataFiles) names.emplace_back(row.names.data);
  names.emplace_back(kConfigFile);
  names.emplace_back(kStampFile);
  for (std::string_view stale : plan.staleFiles) names.emplace_back(stale);
  return names;
}

namespace {

// Whether the probe link in the backup's directory is another name of one of the files `kept` (a
// regular file with the same identity as one of them): such a file loses nothing with it.
void lookAtProbeLeftover(Disk& disk, const std::vector<std::string>& kept, BackupDirectoryLook& look) {
  if (disk.lookAtFile(outsideName(kLinkProbe), look.probe) != 0) return;
  if (look.probe.kind == FileFacts::Kind::File) {
    for (const std::string& name : kept) {
      FileFacts facts;
      if (disk.lookAtFile(name, facts) == 0 && facts.kind == FileFacts::Kind::File && facts.sameAs(look.probe)) {
        look.probeLeftBy = name;
        --look.entries;
        return;
      }
    }
  }
  look.strayProbe = true;
}

}  // namespace

BackupDirectoryLook lookAtBackupDirectory(Disk& disk, const std::vector<std::string>& kept) {
  BackupDirectoryLook look;
  const std::string directory(kOutside);
  const int error = disk.countEntries(directory, look.entries);
  if (error == 0 && look.entries != 0) lookAtProbeLeftover(disk, kept, look);
  if (error == 0) {
    look.state = look.entries == 0 ? BackupDirectoryState::Empty : BackupDirectoryState::NotEmpty;
  } else if (error == kFileNotFound) {
    look.error = disk.checkCreatable(directory, "");
    look.state = look.error == 0 ? BackupDirectoryState::Missing : BackupDirectoryState::CannotBeMade;
  } else if (error == kPathNotFound) {
    look.state = BackupDirectoryState::CannotBeMade;
    look.error = error;
  } else {
    look.state = checkFile(disk, directory) == FilePresence::Present ? BackupDirectoryState::NotADirectory
                                                                     : BackupDirectoryState::Unreadable;
    look.error = error;
  }
  return look;
}

std::vector<KeptFile> lookAtKeptFiles(Disk& disk, const std::vector<std::string>& names,
                                      std::vector<std::string>& problems) {
  std::vector<KeptFile> files;
  for (const std::string& name : names) {
    KeptFile file{name, 0, Duplication::Link};
    if (int error = fileSize(disk, name, file.bytes); error != 0) {
      problems.push_back(name + " cannot be read for the backup (error " + std::to_string(error) + ")");
      // A file that fails is told and skipped, so one look gathers the problems of all the files;
      // a result shorter than names means that problems has grown.
      continue;
    }
    if (int error = disk.checkDuplicate(name, outsideName(name), file.way); error != 0) {
      problems.push_back(name + (error == kAccessDenied
                                     ? " cannot be copied into the backup: this user may not read it"
                                     : " cannot be copied into the backup (error " + std::to_string(error) + ")"));
      continue;
    }
    files.push_back(std::move(file));
  }
  return files;
}

// Keeps references only: host, plan and look must outlive this object.
BackupStaging::BackupStaging(Host& host, const ProgramPlan& plan, const BackupLook& look)
    : host_(host), plan_(plan), look_(look) {}

BackupStaging::~BackupStaging() {
  if (committed_) return;
  try {
    Disk& disk = host_.disk;
    // Children were made after their parents, so going backwards takes them away first. The record
    // goes last: a crash in between still leaves the next run something to clean up by.
    for (auto it = madeDirectories_.rbegin(); it != madeDirectories_.rend(); ++it) disk.removeDirectory(*it);
    if (recordWritten_) disk.erase(kBackupRecord);
  } catch (...) {
    // A test disk that has "crashed" refuses everything; the run is over anyway.
  }
}

bool BackupStaging::takeAwayProbeLeftover() {
  if (look_.place.probeLeftBy.empty()) return true;
  // Only the very file the look found: still another name of the file the backup keeps.
  Disk& disk = host_.disk;
  const std::string probe = outsideName(kLinkProbe);
  FileFacts now;
  const int looked = disk.lookAtFile(probe, now);
  if (looked == kFileNotFound) return true;
  if (looked == 0 && now.kind == FileFacts::Kind::File && now.sameAs(look_.place.probe)) {
    const int erased = disk.erase(probe);
    if (erased == 0 || erased == kFileNotFound) return true;
  }
  alertNoDelete(host_.console, shownName(probe, look_.directory));
  return false;
}

bool BackupStaging::writeRecord() {
  Disk& disk = host_.disk;
  const BackupRecord record{look_.directory, look_.place.state == BackupDirectoryState::Missing, std::nullopt};
  FileHandle handle = kNotOpen;
  if (disk.create(kBackupRecord, "", handle) != 0) {
    alertNoCreate(host_.console, kBackupRecord);
    return false;
  }
  recordWritten_ = true;
  const int wrote = writeText(disk, handle, recordText(record));
  if (disk.close(handle) != 0 || wrote != 0 || disk.makeNameDurable(kBackupRecord) != 0) {
    alertNoWrite(host_.console, kBackupRecord);
    return false;
  }
  return true;
}

bool BackupStaging::recordIdentity() {
  FileFacts identity;
  if (host_.disk.lookAtFile(std::string(kOutside), identity) != 0) {
    alertNoRead(host_.console, look_.directory);
    return false;
  }
  return addToRecord(identityLine(identity));
}

bool BackupStaging::addToRecord(const std::string& line) {
  Disk& disk = host_.disk;
  OpenFile record(disk);
  std::uint64_t size = 0;
  if (disk.open(kBackupRecord, OpenMode::ReadWrite, record.handle) != 0 || disk.size(record.handle, size) != 0 ||
      disk.seek(record.handle, size) != 0 || writeText(disk, record.handle, line) != 0 || record.close() != 0) {
    alertNoWrite(host_.console, kBackupRecord);
    return false;
  }
  return true;
}

bool BackupStaging::makeDirectory(const std::string& directory) {
  // A directory below the backup's is in the record before it is made.
  if (directory != kOutside && !addToRecord(madeLine(kSubdirectory, directory.substr(kOutside.size() + 1)))) {
    return false;
  }
  const int error = host_.disk.makeDirectory(directory);
  // One made without being made durable is there all the same, and goes with the rest.
  if (tookPlace(error)) madeDirectories_.push_back(directory);
  if (error != 0) {
    alertNoCreate(host_.console, shownName(directory, look_.directory));
    return false;
  }
  return true;
}

bool BackupStaging::makeDirectories() {
  std::vector<std::string> directories;
  std::vector<std::string> names;
  for (const KeptFile& file : look_.files) names.push_back(file.name);
  for (const std::string& directory : directoriesOf(names)) directories.push_back(outsideName(directory));
  for (const std::string& directory : directories) {
    if (!makeDirectory(directory)) return false;
  }
  return true;
}

bool BackupStaging::stage(Commit& commit) {
  Disk& disk = host_.disk;
  Console& console = host_.console;
  writeColored(console, Colour::Green, "Keeping the old files in ");
  writeColored(console, Colour::LightCyan, look_.directory);
  writeColored(console, Colour::Green, "...");
  disk.placeOutside(look_.directory);
  if (!takeAwayProbeLeftover()) return false;
  if (!writeRecord()) return false;
  if (look_.place.state == BackupDirectoryState::Missing && !makeDirectory(std::string(kOutside))) return false;
  if (!recordIdentity() || !makeDirectories()) return false;
  BackupList list{std::string(plan_.title), std::string(plan_.oldVersion), std::string(plan_.newVersion), {}};
  std::vector<std::unique_ptr<Replacement>> staged;
  for (const KeptFile& file : look_.files) {
    auto made = std::make_unique<Replacement>(disk, outsideName(file.name), outsideName(stagedNameOf(file.name)));
    Duplication way = file.way;
    if (!addToRecord(madeLine(kStaged, file.name))) return false;
    if (const int error = disk.duplicate(file.name, made->temporary(), "", /*mayLink=*/true, way); error != 0) {
      if (error == kNotMadeDurable) made->adopt();  // there, but not for good: it goes with the rest
      const std::string shown = shownName(made->temporary(), look_.directory);
      if (toldChangedSinceLooked(host_, file.name, file.name)) {
        // Said so.
      } else if (error == kDiskWriteFailed) {
        alertNoWrite(console, shown);
      } else {
        alertNoCreate(console, shown);
      }
      return false;
    }
    made->adopt();
    staged.push_back(std::move(made));
    list.files.push_back({file.name, file.bytes});
  }
  // The list is the last to take its name: a directory that holds it holds every file it names.
  auto listed = std::make_unique<Replacement>(disk, outsideName(kBackupList), outsideName(stagedNameOf(kBackupList)));
  const std::string shownList = shownName(listed->temporary(), look_.directory);
  if (!addToRecord(madeLine(kStaged, kBackupList))) return false;
  if (listed->create() != 0) {
    alertNoCreate(console, shownList);
    return false;
  }
  const int wrote = writeText(disk, listed->handle(), backupListText(list));
  if (listed->close() != 0 || wrote != 0) {
    alertNoWrite(console, shownList);
    return false;
  }
  staged.push_back(std::move(listed));
  writeLineColored(console, Colour::White, " DONE.");
  commit.outsideIn(look_.directory);
  for (auto& file : staged) commit.move(std::move(file));
  commit.eraseAfterwards(kBackupRecord);
  commit.whenRecorded([this] { committed_ = true; });
  // A commit taken back took the backup's files with it: what is left of the backup goes as before.
  commit.whenUndone([this] { committed_ = false; });
  return true;
}

namespace {

// The record of an unfinished backup as a later run finds it, with why it takes no orders from it.
struct FoundBackupRecord {
  RecordJudgement judged;
  std::optional<BackupRecord> record;  // a record of the run's own, read whole
  std::string refusal;                 // why it is refused, as words after its name; "" for none
  bool onlyDirectory = false;          // nothing was made in its directory before the record ended
};

// Why the lines of what a backup made are no orders of this program's: a line it never writes, or a
// name its plan keeps nothing under; "" when each is one of them.
std::string strayNameOf(const ProgramPlan& plan, const BackupRecord& record) {
  if (!record.strayLine.empty()) return " holds a line that no run of this program writes";
  std::vector<std::string> names = keptNamesOf(plan);
  const std::vector<std::string> directories = directoriesOf(names);
  names.emplace_back(kBackupList);
  const auto among = [](const std::vector<std::string>& known, const std::string& name) {
    return std::any_of(known.begin(), known.end(), [&](const std::string& one) { return upperCase(one) == upperCase(name); });
  };
  for (const std::string& directory : record.subdirectories) {
    if (!among(directories, directory)) return " names " + directory + ", which no backup of this program makes";
  }
  for (const std::string& name : record.staged) {
    if (!among(names, name)) return " names " + name + ", which no backup of this program keeps";
  }
  return "";
}

FoundBackupRecord findBackupRecord(Disk& disk, const ProgramPlan& plan) {
  FoundBackupRecord found;
  found.judged = judgeOwnRecord(disk, kBackupRecord);
  if (!found.judged.there) return found;
  if (!found.judged.own()) {
    found.refusal = found.judged.refusal;
    return found;
  }
  std::string text;
  // A record cut short by a crash was not whole before anything was made for it.
  if (readSmallText(disk, kBackupRecord, text) != 0) return found;
  found.record = parseRecord(text);
  if (!found.record) return found;
  if (found.refusal = strayNameOf(plan, *found.record); !found.refusal.empty()) {
    found.record.reset();
    return found;
  }
  // The files it made are taken away from the directory it made them in, not from another one put
  // under its path since; one that is gone leaves nothing to take away.
  disk.placeOutside(found.record->directory);
  FileFacts now;
  const int looked = disk.lookAtFile(std::string(kOutside), now);
  if (looked == kFileNotFound || looked == kPathNotFound) {
    found.record.reset();
  } else if (!found.record->identity) {
    // Nothing was made in it yet; only the directory itself, where the run made it, is taken away.
    found.onlyDirectory = true;
  } else if (looked != 0 || now.kind != FileFacts::Kind::Directory || !now.sameAs(*found.record->identity)) {
    found.refusal = " names " + found.record->directory + ", which is no longer the directory the backup went to";
    found.record.reset();
  }
  return found;
}

}  // namespace

std::string unfinishedBackupDirectory(Disk& disk, const ProgramPlan& plan) {
  const FoundBackupRecord found = findBackupRecord(disk, plan);
  return found.record ? found.record->directory : "";
}

std::string refusedBackupRecord(Disk& disk, const ProgramPlan& plan) { return findBackupRecord(disk, plan).refusal; }

bool eraseBackupLeftovers(Host& host, const ProgramPlan& plan) {
  Disk& disk = host.disk;
  const FoundBackupRecord found = findBackupRecord(disk, plan);
  if (!found.judged.there) return true;
  if (!found.refusal.empty()) {
    tellRecordRefused(host.console, kBackupRecord, found.refusal);
    return false;
  }
  if (const std::optional<BackupRecord>& record = found.record; record && found.onlyDirectory) {
    std::uint64_t entries = 0;
    if (record->made && disk.countEntries(std::string(kOutside), entries) == 0 && entries == 0) {
      disk.removeDirectory(std::string(kOutside));
    }
  } else if (record) {
    // What this run's record says it made, and nothing else: another game's backup may have gone
    // into the same directory.
    disk.placeOutside(record->directory);
    for (const std::string& name : record->staged) {
      const std::string staged = outsideName(stagedNameOf(name));
      if (checkFile(disk, staged) != FilePresence::Missing) disk.erase(staged);
    }
    const std::vector<std::string>& directories = record->subdirectories;
    for (auto it = directories.rbegin(); it != directories.rend(); ++it) {
      std::uint64_t entries = 0;
      if (disk.countEntries(outsideName(*it), entries) == 0 && entries == 0) disk.removeDirectory(outsideName(*it));
    }
    std::uint64_t entries = 0;
    if (record->made && disk.countEntries(std::string(kOutside), entries) == 0 && entries == 0) {
      disk.removeDirectory(std::string(kOutside));
    }
  }
  disk.erase(kBackupRecord);
  return true;
}

}  // namespace quorvex
