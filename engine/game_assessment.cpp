#include "engine/game_assessment.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/backup_names.h"
#include "engine/commit.h"
#include "engine/own_record.h"
#include "engine/room_figures.h"
#include "records/game_files.h"
#include "toolkit/alerts.h"
#include "toolkit/file_checks.h"
#include "toolkit/output.h"
#include "toolkit/text.h"

namespace quorvex {

// Each finding has its own heap object, so the reference given back stays valid when later
// findings make the vector grow.
Console& addFinding(std::vector<std::unique_ptr<Finding>>& findings, bool problem) {
  findings.push_back(std::make_unique<Finding>());
  findings.back()->problem = problem;
  return findings.back()->text;
}

// Nothing is put between the name and the text, so the text brings its own leading space or colon.
void addFileLine(std::vector<std::unique_ptr<Finding>>& findings, std::string_view name, Colour colour,
                 std::string_view text, bool problem) {
  Console& console = addFinding(findings, problem);
  writeColored(console, Colour::LightCyan, name);
  writeLineColored(console, colour, text);
}

namespace {

// A new option's line at its longest: 40 characters and CR LF.
constexpr std::uint64_t kOptionLineBytes = 42;

// Exactly 1 takes the singular; 0 takes the plural like the larger counts.
std::string recordsText(std::uint64_t records) {
  return groupedNumber(records) + (records == 1 ? " record" : " records");
}

std::string bytesText(std::uint64_t bytes) { return groupedNumber(bytes) + (bytes == 1 ? " byte" : " bytes"); }

// The directory part of a DOS name, as the report names it.
std::string directoryOf(std::string_view name) {
  // "A\B\C.DAT" gives "A\B". A name with no backslash gives the empty string, which the methods
  // below take as the game directory.
  const std::size_t cut = name.rfind('\\');
  return cut == std::string_view::npos ? std::string() : std::string(name.substr(0, cut));
}

// What keeps the run from changing a file, as the host tells it: "" where it cannot tell.
std::string deniedReason(Denial denial) {
  switch (denial) {
    case Denial::ReadOnlyFile: return "it is read-only";
    case Denial::ReadOnlyDirectory: return "its directory is read-only";
    case Denial::ClosedDirectory: return "this user may not change its directory";
    case Denial::ClosedFile: return "this user may not write it";
    case Denial::Immutable: return "it is immutable";
    case Denial::ImmutableDirectory: return "its directory is immutable";
    case Denial::ReadOnlyFileSystem: return "its file system is mounted read-only";
    case Denial::Changed: return "another file was put under its name while the run looked";
    case Denial::InUse:
    case Denial::Unknown: break;
  }
  return "";
}

constexpr std::string_view kInUse = " is in use by another program: stop the game and run again.";

std::string shownDirectory(const std::string& directory) {
  return directory.empty() ? std::string("The game directory") : directory;
}

class Assessor {
 public:
  Assessor(Host& host, const ProgramPlan& plan, std::string_view backupDirectory, std::string_view declaredVersion,
           Assessment& assessment)
      : host_(host), plan_(plan), backupDirectory_(backupDirectory), declaredVersion_(declaredVersion), a_(assessment) {}

  void run() {
    a_.look = lookAtGame(host_.disk, plan_, declaredVersion_);
    passOverFilesOfEveryVersion(a_.look);
    // A stamp of another version says the game is not this program's: nothing else is worth a line.
    if (!assessVersion()) return;
    assessStaleFiles();
    for (const LookedAtFile& file : a_.look.files) assessDataFile(file);
    assessConfig();
    assessStamp();
    if (a_.somethingToConvert) {
      a_.newFiles.push_back({std::string(kCommitRecordTemporary), std::string(), kCommitRecordBytes});
    }
    assessDirectories();
    assessLeftovers();
    assessBackup();
    assessRoom();
  }

 private:
  // A new finding, written into by the caller.
  Console& finding(bool problem = false) { return addFinding(a_.findings, problem); }

  void line(std::string_view name, Colour colour, std::string_view text, bool problem = false) {
    addFileLine(a_.findings, name, colour, text, problem);
  }

  void reason(std::string why) { a_.reasons.push_back(std::move(why)); }

  // The last file of the player form: the run cannot end well when it is not there.
  const LookedAtFile* lastPlayerFile() const {
    // The pointer goes into a_.look.files and is null when no file has the player form.
    // assessDataFile compares it by address, so both must walk the same vector and not a copy.
    const LookedAtFile* last = nullptr;
    for (const LookedAtFile& file : a_.look.files) {
      if (file.row.form == PassForm::Player) last = &file;
    }
    return last;
  }

  static std::string namesText(const std::vector<std::string_view>& names) {
    std::string text;
    for (std::size_t k = 0; k < names.size(); ++k) {
      if (k > 0) text += k + 1 == names.size() ? " and " : ", ";
      text += names[k];
    }
    return text;
  }

  // The witnesses of one version by number: "2 data files and QUORVEX.CFG", or the one file by name.
  static std::string witnessesText(const std::vector<std::string_view>& names) {
    if (names.size() == 1) return std::string(names.front());
    const bool config = std::find(names.begin(), names.end(), kConfigFile) != names.end();
    const std::size_t data = names.size() - (config ? 1 : 0);
    std::string text = groupedNumber(data) + (data == 1 ? " data file" : " data files");
    return config ? text + " and " + std::string(kConfigFile) : text;
  }

  std::string stampLine() const {
    const VersionStamp& stamp = a_.look.stamp.stamp;
    return std::string(kStampFile) + " says the game is " + stamp.version + " (" + stamp.program + ", " +
           isoDateText(stamp.date) + ").";
  }

  // The problem of a judgement that leaves the run nothing to go by, with the way forward.
  void versionProblem(std::string text, std::string way, std::string why) {
    Console& console = finding(true);
    writeWrapped(console, Colour::LightRed, text);
    if (!way.empty()) writeWrapped(console, Colour::White, way);
    reason(std::move(why));
  }

  // The stamp, and how the game's version was found; gives false when the stamp says the game is not
  // this program's, or cannot be read.
  bool assessVersion() {
    const GameLook& look = a_.look;
    const GameJudgement& judgement = look.judgement;
    const std::string oldVersion(plan_.oldVersion);
    const std::string newVersion(plan_.newVersion);
    const std::string giveIt = "give the game's version with --game-version=" + oldVersion + " or " + newVersion;
    if (!look.declaredVersion.empty()) {
      if (look.stamp.state == StampState::Stamped) writeWrapped(finding(), Colour::White, stampLine());
      writeWrapped(finding(), Colour::White,
                   "--game-version=" + look.declaredVersion + ": the run takes the game for " + look.declaredVersion +
                       (look.stamp.state == StampState::Missing ? "." : ", whatever QUORVEX.VER says."));
      return true;
    }
    switch (look.stamp.state) {
      case StampState::Unreadable:
      case StampState::NotAStamp:
        versionProblem(std::string(kStampFile) + (look.stamp.state == StampState::NotAStamp
                                                      ? " is not a version stamp that these programs can read."
                                                      : " is there but cannot be read (error " +
                                                            std::to_string(look.stamp.error) + ")."),
                       "Put back the one from the backup, delete it to have the run judge the game by its files, "
                       "or " + giveIt + ", and run again.",
                       std::string(kStampFile) + " cannot be read as a version stamp");
        return false;
      case StampState::Stamped:
        if (judgement.from == VersionFrom::StampRefused) {
          std::string advice = "These programs know no game of version " + judgement.version + ".";
          for (const OtherGameVersion& other : plan_.otherGameVersions) {
            if (other.version == judgement.version) advice = std::string(other.advice);
          }
          versionProblem(stampLine(), advice + " If the stamp is wrong, " + giveIt + ".",
                         std::string(kStampFile) + " says the game is " + judgement.version);
          return false;
        }
        line(kStampFile, Colour::Green, stampLine().substr(kStampFile.size()));
        return true;
      case StampState::Missing:
        break;
    }
    line(kStampFile, Colour::White, " is not there: the game's files tell its version.");
    switch (judgement.from) {
      case VersionFrom::Files:
        writeWrapped(finding(), Colour::Green,
                     "Every file that can tell reads as " + judgement.version + ": " +
                         witnessesText(judgement.isNew ? judgement.newWitnesses : judgement.oldWitnesses) + ".");
        break;
      case VersionFrom::NothingTells:
        writeWrapped(finding(), Colour::White,
                     "No file can tell the game's version, and no file needs it: the run takes the game for " +
                         oldVersion + ".");
        break;
      case VersionFrom::FilesDisagree: {
        const auto& old = judgement.oldWitnesses;
        const auto& converted = judgement.newWitnesses;
        auto told = [](const std::vector<std::string_view>& names) {
          return (names.size() <= 2 ? namesText(names) : witnessesText(names)) +
                 (names.size() == 1 ? " reads as " : " read as ");
        };
        versionProblem("The game's files disagree about its version: " + told(old) + oldVersion + ", " +
                           told(converted) + newVersion + ".",
                       "A file put back from before a run does that. If the game is " + newVersion +
                           ", run with --game-version=" + newVersion + ": its " + oldVersion +
                           " files are converted where they hold whole " + oldVersion + " records, and " +
                           std::string(kConfigFile) + " is left as it is. If it is " + oldVersion +
                           ", put back its other files from before the run too.",
                       "the game's files disagree about its version");
        break;
      }
      case VersionFrom::NoneTells:
        versionProblem("No file can tell the game's version: no data file holds records of one version only, and " +
                           std::string(kConfigFile) + "'s lines do not show whether it holds " +
                           optionsNamed(plan_.options) + ".",
                       "If it holds them, run with --game-version=" + newVersion + "; if not, with --game-version=" +
                           oldVersion + ".",
                       "no file can tell the game's version");
        break;
      default:
        break;
    }
    return true;
  }

  // The stamp that the commit writes, beside the other new files.
  void assessStamp() {
    if (!a_.somethingToConvert || !writesStamp(a_.look)) return;
    if (a_.look.stamp.state != StampState::Missing) checkReplaceable(kStampFile, /*opensForWriting=*/false);
    const std::uint64_t bytes = stampText(stampOf(a_, plan_, stampingProgram(plan_), CalendarDate{})).size();
    a_.newFiles.push_back({std::string(kTempStampFile),
                           a_.look.stamp.state == StampState::Missing ? std::string() : std::string(kStampFile),
                           bytes});
  }

  void assessStaleFiles() {
    if (plan_.staleFiles.empty() || !somethingLeftToConvert(a_.look)) return;
    for (std::string_view name : plan_.staleFiles) {
      if (checkFile(host_.disk, name) == FilePresence::Missing) continue;
      if (host_.disk.checkErasable(name) == 0) {
        line(name, Colour::Green, " will be deleted.");
        a_.staleFiles.push_back(name);
      } else if (!refusedOnTheWay(name)) {
        deniedLine(name, "deleted", " cannot be deleted.");
        reason(std::string(name) + " cannot be deleted");
      }
    }
  }

  // An empty file, or one too short for a record: what it holds, and what the run does with it.
  static std::string shortFileText(const LookedAtFile& file) {
    const bool empty = file.look.state == FileState::Empty;
    const std::string holds =
        empty ? std::string(" is empty") : " holds " + bytesText(file.look.partBytes) + ", no whole record";
    if (file.passedOver) return holds + (empty ? ", in every format" : "") + ": the run passes it over.";
    if (leftToConvert(file)) return holds + ": it becomes one " + std::string(file.row.layouts.newVersion) + " record.";
    // The pass of such a file finds no record to convert, and leaves it empty.
    return file.look.state == FileState::Empty ? holds + "." : holds + ": the run empties it.";
  }

  void assessDataFile(const LookedAtFile& file) {
    const std::string_view name = file.row.names.data;
    const DataFileLook& look = file.look;
    const std::string oldFormat = " in " + std::string(file.row.layouts.oldVersion) + " format";
    switch (look.state) {
      case FileState::Missing:
        if (&file == lastPlayerFile()) {
          line(name, Colour::LightRed, " not found.", true);
          reason(std::string(name) + " is missing, and the run would end in failure");
        } else {
          line(name, Colour::LightRed, " not found.");
        }
        return;
      case FileState::Unreadable:
        // Behind a link the run does not follow, a file that does not open for this user is the
        // link's to tell.
        if (refusedOnTheWay(name)) return;
        [[fallthrough]];
      case FileState::OtherVersion:
      case FileState::Refused:
      case FileState::Undecided:
      case FileState::Failed:
      case FileState::Hollow:
      case FileState::Oversized:
        reportFileProblem(finding(true), file, a_.look.judgement);
        if (look.state == FileState::Unreadable) unopenedLine(name);
        reason(std::string(name) + (look.state == FileState::Unreadable ? " does not open" : " cannot be converted"));
        return;
      case FileState::New:
        line(name, Colour::Green, " is already in " + std::string(file.row.layouts.newVersion) + " format.");
        return;
      case FileState::Empty:
      case FileState::Short:
        line(name, Colour::Green, shortFileText(file));
        if (file.passedOver) return;
        break;
      case FileState::Old:
        if (look.partBytes == 0) {
          line(name, Colour::Green, " holds " + recordsText(look.records) + oldFormat + ".");
        } else if (file.row.layouts.written == RecordsWritten::One && look.records == 0) {
          // The pass of such a file converts the bytes it holds into its one record.
          line(name, Colour::Green, " holds a part record of " + bytesText(look.partBytes) + oldFormat + ":");
          writeLineColored(a_.findings.back()->text, Colour::Green,
                           "the run makes it the file's one record, its missing bytes zero.");
        } else {
          line(name, Colour::Green, " holds " + recordsText(look.records) + oldFormat + ";");
          writeLineColored(a_.findings.back()->text, Colour::Green,
                           "the run drops the part record of " + bytesText(look.partBytes) + " at its end.");
        }
        break;
    }
    if (leftToConvert(file)) a_.somethingToConvert = true;
    // The run reads the data file as one opened for writing too, then replaces it through its
    // temporary file.
    checkReplaceable(name, /*opensForWriting=*/true);
    const std::uint64_t records =
        file.row.layouts.written == RecordsWritten::One ? std::max<std::uint64_t>(look.records, 1) : look.records;
    a_.newFiles.push_back(
        {std::string(file.row.names.temporary), std::string(name), records * file.row.layouts.newSize});
  }

  // A name that is a symbolic link the run may not follow: told, with where it leads and why. A look
  // that fails tells nothing here; the checks that follow meet the same failure.
  bool refusedLink(std::string_view name, std::string_view what) {
    // Told once, wherever it is met first.
    if (toldLinks_.count(upperCase(name)) != 0) return true;
    LinkLook link;
    if (host_.disk.lookAtLink(name, link) != 0 || !link.isLink || link.followed) return false;
    const std::string leadsTo = link.hidden              ? link.leadsTo + ", where this user may not look"
                                : link.fileOwner.empty() ? link.leadsTo + ", which is not there"
                                                       : link.leadsTo + ", a " + std::string(what) + " of " +
                                                             link.fileOwner + "'s";
    line(name, Colour::LightRed,
         " leads through a link of " + link.linkOwner + "'s to " + leadsTo +
             ": the run follows a link only when it is this user's, root's or the " + std::string(what) +
             " owner's.",
         true);
    reason(std::string(name) + " is a link that the run does not follow");
    toldLinks_.insert(upperCase(name));
    return true;
  }

  // A link the run does not follow under the file's name or its directory's: behind it, a file that
  // this user cannot open or erase is the link's to tell.
  bool refusedOnTheWay(std::string_view name) {
    const std::string directory = directoryOf(name);
    return (!directory.empty() && refusedLink(directory, "directory")) || refusedLink(name, "file");
  }

  // The line of a file the run may not change ("deleted", "replaced"), with the cause the host
  // tells and, where there is one, the command that mends it; `unknown` where it tells none.
  void deniedLine(std::string_view name, std::string_view change, std::string_view unknown) {
    const DenialCause cause = host_.disk.whyDenied(name);
    Console& console = finding(true);
    writeColored(console, Colour::LightCyan, name);
    if (cause.denial == Denial::InUse) {
      writeLineColored(console, Colour::LightRed, kInUse);
      return;
    }
    const std::string why = deniedReason(cause.denial);
    writeLineColored(console, Colour::LightRed,
                     why.empty() ? std::string(unknown) : " cannot be " + std::string(change) + ": " + why + ".");
    if (!cause.mend.empty()) {
      writeLineColored(console, Colour::White, "In the game's directory, this mends it: " + cause.mend);
    }
  }

  // For a file that is there but does not open: the line that says so, and whether another program
  // holds it.
  void unopenedLine(std::string_view name) {
    if (host_.disk.whyDenied(name).denial != Denial::InUse) return;
    writeLineColored(a_.findings.back()->text, Colour::White, "It" + std::string(kInUse));
  }

  void checkReplaceable(std::string_view name, bool opensForWriting) {
    if (refusedLink(name, "file")) return;
    // Gives whether the check found the file cannot be replaced, and says why.
    auto refused = [&](int error, std::string_view denied) {
      if (error == 0) return false;
      if (error == kAccessDenied) {
        deniedLine(name, "replaced", " cannot be replaced: " + std::string(denied) + ".");
      } else {
        line(name, Colour::LightRed, " cannot be replaced (error " + std::to_string(error) + ").", true);
      }
      reason(std::string(name) + " cannot be replaced");
      return true;
    };
    if (refused(host_.disk.checkErasable(name), "it, or its directory, is read-only")) return;
    if (opensForWriting && refused(host_.disk.checkWritable(name), "this user may not write it")) return;
    // The new file is this user's: one of another owner or group would not stay that owner's.
    FileFacts facts;
    if (host_.disk.lookAtFile(name, facts) == 0 && facts.kind == FileFacts::Kind::File && !facts.ownerKept) {
      line(name, Colour::LightRed,
           " is a file of " + facts.owner + "'s, or of a group this user is not in: the file this user makes in "
           "its place could not keep its owner and group. Give it to the user who runs the program (chown), and "
           "run again.",
           true);
      reason(std::string(name) + " cannot keep its owner");
    }
  }

  void assessConfig() {
    const std::string version(plan_.newVersion);
    const GameLook& look = a_.look;
    const ConfigLook& config = look.config;
    if (config.presence == FilePresence::Missing) {
      line(kConfigFile, Colour::LightRed, " not found.");
      return;
    }
    RecordedText problem;
    if (reportConfigProblem(problem, look)) {
      problem.showOn(finding(true));
      if (config.presence == FilePresence::Unreadable) unopenedLine(kConfigFile);
      reason(config.presence == FilePresence::Unreadable ? std::string(kConfigFile) + " does not open"
             : config.failed ? std::string(kConfigFile) + " cannot be read"
                             : std::string(kConfigFile) + " is too short for the " + version + " options");
      return;
    }
    switch (look.configAction) {
      case ConfigAction::NotThere:
        return;
      case ConfigAction::AlreadyConverted:
        line(kConfigFile, Colour::Green, " is already in " + version + " format.");
        return;
      case ConfigAction::NotDecided:
        return;
      case ConfigAction::Convert:
        break;
    }
    line(kConfigFile, Colour::Green,
         " has " + groupedNumber(static_cast<std::uint64_t>(config.lines)) + " lines: the " + version +
             " options can all be placed.");
    a_.somethingToConvert = true;
    checkReplaceable(kConfigFile, /*opensForWriting=*/false);
    a_.newFiles.push_back({std::string(kTempConfigFile), std::string(kConfigFile),
                           config.lineBytes + static_cast<std::uint64_t>(linesAdded(plan_.options)) * kOptionLineBytes});
  }

  // Each directory that gets a temporary file must take new names; one that is a link, or holds stale
  // files to delete, the run must be able to follow.
  void assessDirectories() {
    std::map<std::string, int> directories;
    for (const NewFile& file : a_.newFiles) {
      const std::string directory = directoryOf(file.temporary);
      // The slot starts at 0 and is shared by the files of one directory. Once it holds an error,
      // that first error stays and the directory's other files are not tried, so the directory is
      // told once.
      int& error = directories.try_emplace(directory, 0).first->second;
      if (error == 0) error = host_.disk.checkCreatable(file.temporary, file.replacing);
    }
    // A set, so that a directory with both new and stale files has its link looked at once.
    std::set<std::string> followed;
    for (const auto& [directory, error] : directories) followed.insert(directory);
    for (std::string_view stale : a_.staleFiles) followed.insert(directoryOf(stale));
    for (const std::string& directory : followed) {
      // The empty name is the game directory itself and is not looked at as a link. A refused
      // directory is taken out of the map, or the loop below would tell of it again; the walk is
      // over followed, so the erasing does not disturb it.
      if (!directory.empty() && refusedLink(directory, "directory")) directories.erase(directory);
    }
    for (const auto& [directory, error] : directories) {
      if (error == 0) {
        line(shownDirectory(directory), Colour::Green, " takes new files.");
      } else {
        line(shownDirectory(directory), Colour::LightRed, " does not take new files.", true);
        reason(shownDirectory(directory) + " does not take new files");
      }
    }
  }

  // What an earlier run left of its temporary files, which the run erases before it looks (unless a
  // commit record claims them): the room they take is the run's.
  void assessLeftovers() {
    if (commitRecorded(host_.disk)) return;
    if (const std::string refusal = refusedBackupRecord(host_.disk, plan_); !refusal.empty()) {
      line(kBackupRecord, Colour::LightRed, refusal + ": a run takes no orders from it.", true);
      reason(recordRefusedReason(kBackupRecord, refusal));
    }
    if (const std::string unfinished = unfinishedBackupDirectory(host_.disk, plan_); !unfinished.empty()) {
      line(kBackupRecord, Colour::Green,
           " is left from an earlier run's backup in " + unfinished + ": the run takes away what it began there.");
    }
    for (const std::string& name : temporaryFilesOf(plan_)) {
      std::uint64_t bytes = 0, fileSystem = 0;
      if (host_.disk.roomTaken(name, bytes, fileSystem) != 0) continue;
      line(name, Colour::Green, " is left from an earlier run: the run erases it.");
      freed_[fileSystem] += bytes;
    }
  }

  // The backup (--backup=DIR) of a run that changes something: its directory, which must be empty or
  // not there yet, and the files it keeps there, each by a link or as a copy, whose room is the
  // run's too.
  void assessBackup() {
    if (backupDirectory_.empty()) return;
    const std::string directory(backupDirectory_);
    if (!a_.somethingToConvert) {
      line(directory, Colour::White, ": the run has nothing to change, so it keeps no backup there.");
      return;
    }
    Disk& disk = host_.disk;
    disk.placeOutside(directory);
    std::vector<std::string> names;
    for (const NewFile& file : a_.newFiles) {
      if (!file.replacing.empty()) names.push_back(file.replacing);
    }
    for (std::string_view stale : a_.staleFiles) names.emplace_back(stale);
    // The stamp goes into the backup wherever the game has one, replaced or not: the restore then puts
    // back the stamp the game had, and takes one that the backup does not hold for one the run made.
    if (a_.look.stamp.state != StampState::Missing &&
        std::find(names.begin(), names.end(), kStampFile) == names.end()) {
      names.emplace_back(kStampFile);
    }
    BackupLook backup{directory, lookAtBackupDirectory(disk, names), {}};
    const std::string probe = shownName(outsideName(kLinkProbe), directory);
    if (!backup.place.probeLeftBy.empty()) {
      line(probe, Colour::Green, " is a second name of " + backup.place.probeLeftBy + " that an earlier run left:");
      writeLineColored(finding(), Colour::Green, "it is taken away.");
    }
    switch (backup.place.state) {
      case BackupDirectoryState::Empty: line(directory, Colour::Green, " is empty: the backup goes there."); break;
      case BackupDirectoryState::Missing:
        line(directory, Colour::Green, " is not there: the run makes it for the backup.");
        break;
      case BackupDirectoryState::NotEmpty:
        line(directory, Colour::LightRed, " is not empty: the backup needs a directory of its own, new or empty.",
             true);
        if (backup.place.strayProbe) {
          writeLineColored(finding(true), Colour::LightRed,
                           "It holds " + probe + ", which is no second name of a file the run keeps.");
        }
        reason(directory + " is not empty");
        return;
      case BackupDirectoryState::NotADirectory:
        line(directory, Colour::LightRed, " is a file, not a directory.", true);
        reason(directory + " is not a directory");
        return;
      case BackupDirectoryState::CannotBeMade:
        line(directory, Colour::LightRed,
             backup.place.error == kPathNotFound ? " cannot be made: the directory above it is not there."
                                                 : " cannot be made: the directory above it takes no new entries.",
             true);
        reason(directory + " cannot be made");
        return;
      case BackupDirectoryState::Unreadable:
        line(directory, Colour::LightRed, " cannot be looked into (error " + std::to_string(backup.place.error) + ").",
             true);
        reason(directory + " cannot be looked into");
        return;
    }
    std::vector<std::string> problems;
    backup.files = lookAtKeptFiles(disk, names, problems);
    for (const std::string& problem : problems) {
      writeLineColored(finding(true), Colour::LightRed, problem + ".");
      reason(problem);
    }
    std::uint64_t all = 0, copied = 0, copies = 0;
    for (const KeptFile& file : backup.files) {
      all += file.bytes;
      if (file.way == Duplication::Link) continue;
      ++copies;
      copied += file.bytes;
      a_.backupFiles.push_back({outsideName(stagedNameOf(file.name)), file.bytes});
    }
    a_.backupFiles.push_back({outsideName(stagedNameOf(kBackupList)), kCommitRecordBytes});
    const std::uint64_t count = backup.files.size();
    const std::string kept = "The backup keeps " + groupedNumber(count) + (count == 1 ? " file, " : " files, ") +
                             megabytes(all) + ", in " + directory;
    if (copies == 0) {
      writeLineColored(finding(), Colour::Green, kept + ": by links to the old files, with no byte copied.");
    } else if (copies == count) {
      writeLineColored(finding(), Colour::Green,
                       kept + ": as copies, made before the commit, since it cannot link them there.");
    } else {
      writeLineColored(finding(), Colour::Green,
                       kept + ": " + groupedNumber(count - copies) + " by links, " + groupedNumber(copies) +
                           " as copies of " + megabytes(copied) + ", made before the commit.");
    }
    a_.backup = std::move(backup);
  }

  // Until the commit every new file stands beside the file it replaces: the disk must hold them all
  // at once, on each file system that takes some of them, and a backup's copies too.
  void assessRoom() {
    if (a_.newFiles.empty()) return;
    struct Room {
      DiskRoom disk;
      std::uint64_t needed = 0;
      std::string first;  // the first new file that goes there
      bool backupOnly = true;  // only the backup's files go there
      bool copies = false;     // the backup's copies go there
      bool backup = false;     // some of the backup's files go there
      std::uint64_t files = 0;  // the new files made there, each a new entry of its own
    };
    struct Need {
      std::string name;
      std::string replacing;
      std::uint64_t bytes;
      bool backup;
    };
    std::vector<Need> needs;
    for (const NewFile& file : a_.newFiles) needs.push_back({file.temporary, file.replacing, file.bytes, false});
    for (const BackupFile& file : a_.backupFiles) needs.push_back({file.name, "", file.bytes, true});
    const std::string list = outsideName(stagedNameOf(kBackupList));
    std::vector<Room> rooms;
    for (const Need& file : needs) {
      DiskRoom disk;
      if (host_.disk.room(file.name, file.replacing, disk) != 0) {
        writeLineColored(finding(), Colour::White, "The room left on the disk cannot be told.");
        return;
      }
      auto it = std::find_if(rooms.begin(), rooms.end(),
                             [&](const Room& room) { return room.disk.fileSystem == disk.fileSystem; });
      if (it == rooms.end()) {
        if (auto freed = freed_.find(disk.fileSystem); freed != freed_.end()) disk.freeBytes += freed->second;
        it = rooms.insert(rooms.end(), Room{disk, 0, file.backup ? std::string(backupDirectory_) : file.name});
      }
      it->needed += roomFor(file.bytes, std::max<std::uint64_t>(disk.blockSize, 1));
      ++it->files;
      it->backup = it->backup || file.backup;
      it->backupOnly = it->backupOnly && file.backup;
      it->copies = it->copies || (file.backup && file.name != list);
    }
    for (const Room& room : rooms) {
      const std::string disk = rooms.size() == 1 ? std::string("The disk") : "The disk of " + room.first;
      const auto [free, needed] = roomFigures(room.disk.freeBytes, room.needed);
      const std::string need = needed + (room.backupOnly ? " for the backup." : " at its fullest.");
      // What "at its fullest" holds, where it stops the run or counts the backup's copies too.
      const std::string fullest = room.copies ? "That is every new file beside its old one, and the backup's copies."
                                              : "That is every new file beside its old one.";
      if (room.disk.freeBytes < room.needed) {
        Console& console = finding(true);
        writeLineColored(console, Colour::LightRed, disk + " has " + free + " free, and the run needs " + need);
        if (!room.backupOnly) writeLineColored(console, Colour::LightRed, fullest);
        reason(room.backupOnly ? "the disk of " + room.first + " has too little room for the backup"
                               : "the disk has too little room for the run");
      } else {
        Console& console = finding();
        writeLineColored(console, Colour::Green, disk + " has " + free + " free; the run needs " + need);
        if (!room.backupOnly && room.copies) writeLineColored(console, Colour::Green, fullest);
      }
      // Each new file takes an entry (an inode) of its own, which a disk may run out of with bytes free.
      if (room.files > room.disk.freeFiles) {
        writeWrapped(finding(true), Colour::LightRed,
                     disk + " can take " + groupedNumber(room.disk.freeFiles) +
                         (room.disk.freeFiles == 1 ? " more file" : " more files") + " (its free inodes), and the run makes " +
                         groupedNumber(room.files) + ".");
        reason((rooms.size() == 1 ? std::string("the disk") : "the disk of " + room.first) +
               " can take too few new files");
      }
      if (room.backup && !room.disk.outlivesRestart) {
        a_.backupOutlivesRestart = false;
        writeWrapped(finding(), Colour::White, backupLostOnRestart(backupDirectory_));
      }
    }
  }

  Host& host_;
  const ProgramPlan& plan_;
  std::string_view backupDirectory_;
  std::string_view declaredVersion_;
  Assessment& a_;
  std::map<std::uint64_t, std::uint64_t> freed_;  // by file system: the room the leftovers give back
  std::set<std::string> toldLinks_;               // the links refused so far, by upper-case name
};

}  // namespace

std::vector<std::string> temporaryFilesOf(const ProgramPlan& plan) {
  std::vector<std::string> names;
  for (const DataFileRow& row : plan.dataFiles) names.emplace_back(row.names.temporary);
  names.emplace_back(kTempConfigFile);
  names.emplace_back(kCommitRecordTemporary);
  names.emplace_back(kTempStampFile);
  // The copies a restore makes beside the files it puts back.
  for (const std::string& name : keptNamesOf(plan)) names.push_back(stagedNameOf(name));
  // The second names a commit keeps the old files under until it is over.
  for (const std::string& name : keptNamesOf(plan)) names.push_back(secondNameOf(name));
  return names;
}

Assessment assessGame(Host& host, const ProgramPlan& plan, std::string_view backupDirectory,
                      std::string_view declaredVersion) {
  Assessment assessment;
  Assessor(host, plan, backupDirectory, declaredVersion, assessment).run();
  return assessment;
}

std::string stampingProgram(const ProgramPlan& plan) { return installedNameOf(plan) + " " + QUORVEX_VERSION; }

std::string backupLostOnRestart(std::string_view directory) {
  return std::string(directory) +
         " lies on a file system in memory alone (a tmpfs or ramfs): a restart of the host empties it, and "
         "the backup with it. Copy it to a disk before the host restarts.";
}

bool writesStamp(const GameLook& look) {
  return !(look.judgement.from == VersionFrom::Stamp && look.judgement.isNew);
}

VersionStamp stampOf(const Assessment& assessment, const ProgramPlan& plan, std::string_view program,
                     const CalendarDate& date) {
  VersionStamp stamp{std::string(plan.newVersion), std::string(program), date, {}};
  for (const LookedAtFile& file : assessment.look.files) {
    if (!leftToConvert(file)) continue;
    const std::uint64_t records = file.row.layouts.written == RecordsWritten::One
                                      ? 1
                                      : (file.look.state == FileState::Old ? file.look.records : 0);
    stamp.converted.push_back({std::string(file.row.names.data), records, false});
  }
  const GameLook& look = assessment.look;
  if (look.configAction == ConfigAction::Convert) {
    const std::int32_t lines =
        look.config.lines + (look.config.lines >= look.configRule.linesNeeded ? look.configRule.linesAdded : 0);
    stamp.converted.push_back({std::string(kConfigFile), static_cast<std::uint64_t>(lines), true});
  }
  return stamp;
}

// Replays the recorded texts with their colours, so the run tells a problem in the same words as
// the check. It reads the findings, not the reasons, which are shorter.
void reportProblems(Console& console, const Assessment& assessment) {
  for (const auto& finding : assessment.findings) {
    if (finding->problem) finding->text.showOn(console);
  }
}

}  // namespace quorvex
