#include "engine/program_run.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/run_look.h"
#include "records/game_files.h"
#include "toolkit/alerts.h"
#include "toolkit/output.h"
#include "toolkit/text.h"

namespace quorvex {

namespace {

constexpr std::uint64_t kMegabyte = 1000 * 1000;
// A new option's line at its longest: 40 characters and CR LF.
constexpr std::uint64_t kOptionLineBytes = 42;

// Digits grouped in threes, for counts beyond what numberText takes.
std::string groupedNumber(std::uint64_t n) {
  std::string digits = std::to_string(n);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

std::string megabytes(std::uint64_t bytes) {
  if (bytes > 0 && bytes < kMegabyte / 20) return "under 0.1 MB";
  const std::uint64_t tenths = (bytes + kMegabyte / 20) / (kMegabyte / 10);
  return groupedNumber(tenths / 10) + "." + std::to_string(tenths % 10) + " MB";
}

std::string recordsText(std::uint64_t records) {
  return groupedNumber(records) + (records == 1 ? " record" : " records");
}

// The directory part of a DOS name, as the report names it.
std::string directoryOf(std::string_view name) {
  const std::size_t cut = name.rfind('\\');
  return cut == std::string_view::npos ? std::string() : std::string(name.substr(0, cut));
}

std::string shownDirectory(const std::string& directory) {
  return directory.empty() ? std::string("The game directory") : directory;
}

// A file the run would write: its temporary file, and the bytes the new file needs.
struct NewFile {
  std::string temporary;
  std::string replacing;
  std::uint64_t bytes;
};

// What the check tells, file by file. It takes the same look as the run and adds what the run itself
// finds out only part way: whether the directories take the temporary files, whether each file can be
// replaced, and whether the disk has room for each new file.
class Check {
 public:
  Check(Host& host, const ProgramPlan& plan) : host_(host), plan_(plan), console_(host.console) {}

  int run() {
    look_ = lookAtGame(host_.disk, plan_);
    passOverFilesOfEveryVersion(look_);
    writeLineColored(console_, Colour::White,
                     "What a run from " + std::string(plan_.oldVersion) + " to " + std::string(plan_.newVersion) +
                         " would do with this game. This check changes nothing.");
    writeBlankLine(console_);
    reportStaleFiles();
    for (const LookedAtFile& file : look_.files) reportDataFile(file);
    reportConfig();
    reportDirectories();
    reportRoom();
    return verdict();
  }

 private:
  void problem(std::string reason) { reasons_.push_back(std::move(reason)); }

  void line(std::string_view name, Colour colour, std::string_view text) {
    writeColored(console_, Colour::LightCyan, name);
    writeLineColored(console_, colour, text);
  }

  bool recordsConverted() const {
    return std::any_of(look_.files.begin(), look_.files.end(), [](const LookedAtFile& file) {
      return file.look.state == FileState::Old && file.look.records > 0;
    });
  }

  // The last file of the player form: the run ends in failure when it is not there.
  const LookedAtFile* lastPlayerFile() const {
    const LookedAtFile* last = nullptr;
    for (const LookedAtFile& file : look_.files) {
      if (file.row.form == PassForm::Player) last = &file;
    }
    return last;
  }

  void reportStaleFiles() {
    if (plan_.staleFiles.empty() || !somethingLeftToConvert(look_)) return;
    for (std::string_view name : plan_.staleFiles) {
      if (checkFile(host_.disk, name) == FilePresence::Missing) continue;
      if (host_.disk.checkErasable(name) == 0) {
        line(name, Colour::Green, " will be deleted.");
      } else {
        line(name, Colour::LightRed, " cannot be deleted.");
        problem(std::string(name) + " cannot be deleted");
      }
    }
  }

  // An empty file, or one too short for a record: what it holds, and what the run does with it.
  static std::string shortFileText(const LookedAtFile& file) {
    const std::string holds = file.look.state == FileState::Empty
                                  ? std::string(" is empty")
                                  : " holds " + groupedNumber(file.look.partBytes) +
                                        " bytes, less than a record of either format";
    if (file.passedOver) return holds + ", in every format: the run passes it over.";
    if (leftToConvert(file)) {
      return holds + ": the run makes it one " + std::string(file.row.layouts.newVersion) + " record.";
    }
    return holds + ".";
  }

  void reportDataFile(const LookedAtFile& file) {
    const std::string_view name = file.row.names.data;
    const DataFileLook& look = file.look;
    const std::string oldFormat = " in " + std::string(file.row.layouts.oldVersion) + " format";
    switch (look.state) {
      case FileState::Missing:
        line(name, Colour::LightRed, " not found.");
        if (&file == lastPlayerFile()) problem(std::string(name) + " is missing, and the run would end in failure");
        return;
      case FileState::Unreadable:
        reportFileProblem(console_, file);
        problem(std::string(name) + " does not open");
        return;
      case FileState::Empty:
      case FileState::Short:
        line(name, Colour::Green, shortFileText(file));
        if (file.passedOver) return;
        if (leftToConvert(file)) somethingToConvert_ = true;
        break;
      case FileState::Old:
        if (look.partBytes == 0) {
          line(name, Colour::Green, " holds " + recordsText(look.records) + oldFormat + ".");
        } else if (file.row.layouts.written == RecordsWritten::One && look.records == 0) {
          // The pass of such a file converts the bytes it holds into its one record.
          line(name, Colour::Green,
               " holds a part record of " + groupedNumber(look.partBytes) + " bytes" + oldFormat +
                   ", which the run converts into the file's one record, its missing bytes zero.");
        } else {
          line(name, Colour::Green,
               " holds " + recordsText(look.records) + oldFormat + " and a part record of " +
                   groupedNumber(look.partBytes) + " bytes, which the run drops.");
        }
        somethingToConvert_ = true;
        break;
      case FileState::New:
        line(name, Colour::Green, " is already in " + std::string(file.row.layouts.newVersion) + " format.");
        return;
      case FileState::OtherVersion:
      case FileState::Refused:
      case FileState::Undecided:
      case FileState::Failed:
        reportFileProblem(console_, file);
        problem(std::string(name) + " cannot be converted");
        return;
    }
    // The run replaces this file through its temporary file.
    checkReplaceable(name);
    newFiles_.push_back({std::string(file.row.names.temporary), std::string(name),
                         std::max<std::uint64_t>(look.records, 1) * file.row.layouts.newSize});
  }

  void checkReplaceable(std::string_view name) {
    if (int error = host_.disk.checkErasable(name); error != 0) {
      line(name, Colour::LightRed,
           error == kAccessDenied ? " cannot be replaced: it, or its directory, is read-only."
                                  : " cannot be replaced (error " + std::to_string(error) + ").");
      problem(std::string(name) + " cannot be replaced");
    }
  }

  void reportConfig() {
    const std::string version(plan_.newVersion);
    const ConfigLook& config_ = look_.config;
    switch (config_.presence) {
      case FilePresence::Missing:
        line(kConfigFile, Colour::LightRed, " not found.");
        return;
      case FilePresence::Unreadable:
        reportConfigProblem(console_, config_, look_.configRule);
        problem(std::string(kConfigFile) + " does not open");
        return;
      case FilePresence::Present:
        break;
    }
    if (reportConfigProblem(console_, config_, look_.configRule)) {
      problem(config_.failed ? std::string(kConfigFile) + " cannot be read"
                             : std::string(kConfigFile) + " is too short for the " + version + " options");
      return;
    }
    if (config_.marked) {
      line(kConfigFile, Colour::Green, " is already in " + version + " format.");
      return;
    }
    if (!look_.configTells && !recordsConverted()) {
      line(kConfigFile, Colour::White, " will be left as it is: check " + optionsNamed(plan_.options) + ".");
      return;
    }
    line(kConfigFile, Colour::Green,
         " has " + groupedNumber(static_cast<std::uint64_t>(config_.lines)) + " lines: the " + version +
             " options can all be placed.");
    somethingToConvert_ = true;
    checkReplaceable(kConfigFile);
    newFiles_.push_back({std::string(kTempConfigFile), std::string(kConfigFile),
                         config_.lineBytes + static_cast<std::uint64_t>(linesAdded(plan_.options)) * kOptionLineBytes});
  }

  // Each directory that gets a temporary file must take new names.
  void reportDirectories() {
    std::map<std::string, int> directories;
    for (const NewFile& file : newFiles_) {
      const std::string directory = directoryOf(file.temporary);
      int& error = directories.try_emplace(directory, 0).first->second;
      if (error == 0) error = host_.disk.checkCreatable(file.temporary, file.replacing);
    }
    for (const auto& [directory, error] : directories) {
      if (error == 0) {
        line(shownDirectory(directory), Colour::Green, " takes new files.");
      } else {
        line(shownDirectory(directory), Colour::LightRed, " does not take new files.");
        problem(shownDirectory(directory) + " does not take new files");
      }
    }
  }

  // The disk must hold each new file whole beside the old one until the rename.
  void reportRoom() {
    if (newFiles_.empty()) return;
    const NewFile* largest = nullptr;
    for (const NewFile& file : newFiles_) {
      std::uint64_t free = 0;
      if (host_.disk.freeSpace(file.temporary, file.replacing, free) != 0) {
        writeLineColored(console_, Colour::White, "The room left on the disk cannot be told.");
        return;
      }
      if (free < file.bytes) {
        writeLineColored(console_, Colour::LightRed,
                         "The disk has " + megabytes(free) + " free, and " + file.temporary + " needs " +
                             megabytes(file.bytes) + ".");
        problem("the disk has too little room for " + file.temporary);
        return;
      }
      if (largest == nullptr || file.bytes > largest->bytes) {
        largest = &file;
        largestFree_ = free;
      }
    }
    writeLineColored(console_, Colour::Green,
                     "The disk has " + megabytes(largestFree_) + " free; the largest new file, " + largest->temporary +
                         ", needs " + megabytes(largest->bytes) + ".");
  }

  int verdict() {
    writeBlankLine(console_);
    if (!reasons_.empty()) {
      writeLineColored(console_, Colour::LightRed, "The run cannot go ahead: " + reasons_.front() + ".");
      return 1;
    }
    writeLineColored(console_, Colour::Green,
                     somethingToConvert_ ? "The run can go ahead." : "There is nothing to convert.");
    return 0;
  }

  Host& host_;
  const ProgramPlan& plan_;
  Console& console_;
  GameLook look_;
  std::vector<std::string> reasons_;
  std::vector<NewFile> newFiles_;
  std::uint64_t largestFree_ = 0;
  bool somethingToConvert_ = false;
};

}  // namespace

int checkProgram(Host& host, const ProgramPlan& plan) { return Check(host, plan).run(); }

}  // namespace quorvex
