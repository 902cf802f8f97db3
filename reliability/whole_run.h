// One whole run of a program on the test disk, and what an installation must look like after any
// run: every file either as it was or as a clean run leaves it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/option_table.h"
#include "engine/run_settings.h"
#include "reliability/game_files.h"
#include "testsupport/memory_disk.h"
#include "testsupport/tracing_disk.h"
#include "toolkit/host.h"

namespace quorvex::reliability {

using testsupport::DiskFault;
using testsupport::MemoryDisk;
using testsupport::TracedOperation;

struct ProgramUnderTest {
  std::string name;
  int (*run)(Host&, const RunSettings&);
  sample::GameVersion version;
  std::size_t playerRecordSize;  // of the player records the program reads
  std::vector<std::string> answers;
  int (*check)(Host&, const RunSettings&) = nullptr;
  // --restore=DIR, and its check.
  int (*restore)(Host&, std::string_view) = nullptr;
  int (*checkRestore)(Host&, std::string_view) = nullptr;
  const OptionTable& (*options)() = nullptr;  // its configuration questions
};

// Whether a name is one a run makes and takes away again, no file of the game's: a temporary file
// (DATA\USERS.TMP, TEMP.CFG, TEMP.VER), a copy a restore or a backup makes beside its file
// (DATA\USERS.DA$), or the second name the commit keeps an old file under (DATA\USERS.DA~).
bool isTemporaryFile(const std::string& name);

const ProgramUnderTest& theConverter();
const ProgramUnderTest& theUpgrader();

// The program's name where a test shows its parameter.
inline void PrintTo(const ProgramUnderTest* program, std::ostream* out) { *out << program->name; }

// The installations the fault loops work on, a few records in each file:
enum class GameShape {
  Complete,  // every file there, every record whole
  Ragged,    // a part record behind the last whole one, an empty King or player file, a file
             // shorter than one record, temporary files an interrupted run left behind
  Sparse,    // the player file, a section file, the stale files and QUORVEX.CFG missing
};
std::string shapeName(GameShape shape);
GameFiles smallGame(const ProgramUnderTest& program, GameShape shape = GameShape::Complete);

struct RunOutcome {
  int status = 0;        // the exit status the program would give
  bool crashed = false;  // the disk crashed: the run ended there, with no status
  bool struck = false;   // the injected fault struck
  std::string text;      // everything the console showed
  std::string transcript;  // the same with its colours and screen clears marked
  bool unreadAtEnd = false;  // text was shown after the last answer or key (Console::shownSinceLastRead)
  GameFiles files;       // the disk after the run
  GameFiles durable;     // what a real disk would have kept, had the power failed at the end
  std::vector<TracedOperation> operations;
  std::size_t openHandles = 0;
  std::vector<std::string> directories;  // every directory on the disk after the run
  std::uint64_t copiedBytes = 0;         // what the disk copied to give files a second name
};

// How a run is set up besides the installation's files: the test disk, the clock and the run's
// settings.
struct DiskSetup {
  DiskFault fault{};
  std::vector<std::string> readOnlyFiles{};
  std::string readOnlyDirectory{};  // no entry can be made, removed or renamed in it
  std::optional<CalendarDate> date{};  // the date of the run; a fixed one by default
  // The date at each reading of the clock (from 0), in place of `date`.
  std::function<CalendarDate(int reading)> dateAtReading{};
  RunSettings settings{};  // the programs' own by default
  // Directories on the disk beside those of the files (an empty one among them).
  std::vector<std::string> directories{};
  // Directories that are file systems of their own, and whether the game's own takes links.
  std::vector<std::pair<std::string, testsupport::FileSystemSetup>> fileSystems{};
  bool hardLinks = true;
  // The lines the console answers with, in place of the program's whole run.
  std::optional<std::vector<std::string>> answers{};
};

// Runs the program as main does, inside runWithFatalStop, with the answers of its whole run.
RunOutcome runWholeProgram(const ProgramUnderTest& program, const GameFiles& game, DiskFault fault = {});
RunOutcome runWholeProgram(const ProgramUnderTest& program, const GameFiles& game, const DiskSetup& setup);

// What else a whole run on the test disk may be, beside the run itself.
enum class RunKind { Run, Check, Restore, CheckRestore };
// The restore (--restore=`directory`, with "Y" to its question), the check (with the settings'
// backup) or the check of a restore, as main runs them.
RunOutcome runWholeProgram(const ProgramUnderTest& program, const GameFiles& game, const DiskSetup& setup,
                           RunKind kind, std::string_view directory = {});

// The files an installation may hold after a run: for each file of the installation, its old bytes
// and those a clean run gives it (or that it may be gone, for a file the clean run deletes).
struct ExpectedInstallation {
  GameFiles before;
  RunOutcome clean;
  std::map<std::string, std::vector<Bytes>> acceptable;
  std::map<std::string, bool> mayBeGone;
};

// Runs the program cleanly on a copy of `game`. The non-player-character file also accepts what a
// clean run gives it after any number of player records converted before it: a player file that a
// fault stops part way has drawn fewer codes and left other bytes in the shared record buffers,
// which a complete, correct conversion of the next file then shows.
ExpectedInstallation expectInstallation(const ProgramUnderTest& program, const GameFiles& game,
                                        const RunSettings& settings = {});

// One line for each file that is missing, or holds neither its old bytes nor a complete conversion.
std::vector<std::string> lostOrCorrupted(const ExpectedInstallation& expected, const GameFiles& now);

}  // namespace quorvex::reliability
