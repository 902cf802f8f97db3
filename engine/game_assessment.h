// What a run would do with a game, and whether it can: the one judgement that the check tells in full
// and the run takes before it changes anything, so that the two cannot disagree. It takes the look at
// every file and adds what the run itself would otherwise find out only part way: whether each file
// can be read, replaced or deleted with the rights of the user who runs the program, whether each
// directory takes the temporary files, and whether the disk holds every new file beside every old
// one, as it must until the commit.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/backup.h"
#include "engine/program_plan.h"
#include "engine/run_look.h"
#include "toolkit/colour.h"
#include "toolkit/host.h"
#include "toolkit/recorded_text.h"

namespace quorvex {

// One thing the check tells, as it tells it; a problem is a reason the run cannot go ahead, and the
// run tells it too before it ends with nothing changed.
struct Finding {
  RecordedText text;
  bool problem = false;
};

// Adds a finding to `findings`, in order, and gives its text to write into.
Console& addFinding(std::vector<std::unique_ptr<Finding>>& findings, bool problem = false);

// Adds a finding of one line: the file's name in light cyan, then `text` in `colour`.
void addFileLine(std::vector<std::unique_ptr<Finding>>& findings, std::string_view name, Colour colour,
                 std::string_view text, bool problem = false);

// A file the run would write beside the one it replaces, and the bytes it holds.
struct NewFile {
  std::string temporary;
  std::string replacing;  // empty for a file that replaces none (the commit's record)
  std::uint64_t bytes = 0;
};

// A file the backup writes, a copy or its list, and the bytes it holds; its room is taken where the
// backup goes.
struct BackupFile {
  std::string name;  // below the outside directory
  std::uint64_t bytes = 0;
};

struct Assessment {
  GameLook look;
  std::vector<std::unique_ptr<Finding>> findings;  // in the order the check tells them
  std::vector<std::string> reasons;                 // why the run cannot go ahead, first first
  std::vector<std::string_view> staleFiles;         // the stale files the run deletes
  std::vector<NewFile> newFiles;
  // With --backup: the backup's directory and the files it keeps, when there is something to convert.
  std::optional<BackupLook> backup;
  std::vector<BackupFile> backupFiles;
  bool somethingToConvert = false;
  // Whether the backup's directory lies on a file system that outlives a restart (not a tmpfs).
  bool backupOutlivesRestart = true;

  bool canGoAhead() const { return reasons.empty(); }
};

// With a backup directory (as the operator named it, "" for none), the assessment looks at it and at
// the files it would keep, and the disk is told where it is. `declaredVersion` is --game-version's.
Assessment assessGame(Host& host, const ProgramPlan& plan, std::string_view backupDirectory = {},
                      std::string_view declaredVersion = {});

// Whether the run's commit writes the stamp: every commit does, but over a game whose stamp says it is
// new already, which keeps the stamp it has.
bool writesStamp(const GameLook& look);

// The program as the stamp names it, with its version: "quorvex-converter 1.0.0".
std::string stampingProgram(const ProgramPlan& plan);

// The stamp a run that commits writes: the new version, the program, the day, and what it converts.
VersionStamp stampOf(const Assessment& assessment, const ProgramPlan& plan, std::string_view program,
                     const CalendarDate& date);

// Every temporary file a run of the plan makes: what an earlier run left of them, with no commit
// record to say they are a commit's, is a leftover that the run erases before it looks.
std::vector<std::string> temporaryFilesOf(const ProgramPlan& plan);

// The line of a backup on a file system in memory alone.
std::string backupLostOnRestart(std::string_view directory);

// Writes the findings that are problems, in their order.
void reportProblems(Console& console, const Assessment& assessment);

}  // namespace quorvex
