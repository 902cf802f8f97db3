/*
 * Runs a converter or upgrader from start to finish in memory, on a scripted console and a set
 * date, and gathers what the run left behind. The short overloads of runWholeProgram fill in
 * defaults and end in the longest one, which builds the disk, runs the program and copies the
 * results out. expectInstallation uses such runs to work out which contents each game file may
 * hold after an interruption, and lostOrCorrupted holds a later state of the game against that.
 */
#include "reliability/whole_run.h"

#include <algorithm>

#include "converter/converter_run.h"
#include "converter/options_018.h"
#include "records/game_files.h"
#include "records/player_record_v17.h"
#include "records/player_record_v18.h"
#include "testsupport/read_only_directory_disk.h"
#include "testsupport/scripted_console.h"
#include "testsupport/set_clock.h"
#include "toolkit/fatal_stop.h"
#include "upgrader/upgrader_run.h"
#include "upgrader/options_020.h"

using namespace quorvex::testsupport;

namespace quorvex::reliability {

namespace {

// A fixed date keeps runs over the same game comparable byte for byte, whatever day the tests are
// started; a setup can replace it.
constexpr CalendarDate kRunDate{2031, 3, 9};
const std::string kPlayers(kUsersFile.data);
const std::string kNonPlayers(kNpcsFile.data);

GameFiles filesOf(const std::map<std::string, Bytes>& files) { return GameFiles(files.begin(), files.end()); }

GameFiles filesOn(const MemoryDisk& disk) {
  GameFiles files;
  for (const std::string& name : disk.fileNames()) files[name] = *disk.contents(name);
  return files;
}

std::string sizeText(const Bytes& bytes) { return std::to_string(bytes.size()) + " bytes"; }

}  // namespace

// expectInstallation passes these names over, so the loss or change of such a file is no fault.
// TEMP.CFG and TEMP.VER are named whole because their endings do not mark them.
bool isTemporaryFile(const std::string& name) {
  return name.ends_with(".TMP") || name.ends_with("$") || name.ends_with("~") || name == "TEMP.CFG" ||
         name == "TEMP.VER";
}

// Built at the first call, so it can be used while test suites are being registered, before main.
// There is one object per program, and tests tell the programs apart by its address: a copy would
// not be recognised.
const ProgramUnderTest& theConverter() {
  static const ProgramUnderTest program{"converter",          runConverter,        sample::GameVersion::V017,
                                        sizeof(PlayerRecordV17), converterAnswers(), checkConverter,
                                        restoreConverter,        checkConverterRestore,
                                        optionsOf018};
  return program;
}

// The record size is that of the player file before the run, since expectInstallation divides the
// unconverted file by it.
const ProgramUnderTest& theUpgrader() {
  static const ProgramUnderTest program{"upgrader",           runUpgrader,       sample::GameVersion::V019,
                                        sizeof(PlayerRecordV18), upgraderAnswers(), checkUpgrader,
                                        restoreUpgrader,         checkUpgraderRestore,
                                        optionsOf020};
  return program;
}

std::string shapeName(GameShape shape) {
  switch (shape) {
    case GameShape::Complete: return "complete";
    case GameShape::Ragged: return "ragged";
    case GameShape::Sparse: return "sparse";
  }
  return "?";
}

// The fixed seed and counts make the same game for each call with the same program and shape, so
// that a test can build it anew and compare.
GameFiles smallGame(const ProgramUnderTest& program, GameShape shape) {
  sample::SampleOptions options;
  options.version = program.version;
  options.seed = 17;
  options.players = 3;
  options.npcs = 2;
  options.mail = 2;
  options.quests = 2;
  options.drinks = 2;
  options.market = 2;
  options.wanted = 2;
  GameFiles game = sampleGame(options);
  const bool converter = program.version == sample::GameVersion::V017;
  // Uses at(), so a name that the sample game lacks throws instead of quietly making a new file.
  auto append = [&game](const std::string& name, std::size_t bytes) {
    Bytes& file = game.at(name);
    file.insert(file.end(), bytes, 0x5A);
  };
  switch (shape) {
    case GameShape::Complete:
      break;
    case GameShape::Ragged:
      // Temporary files that an interrupted run left behind, longer than what replaces them.
      game[converter ? "DATA\\MAIL.TMP" : "DATA\\USERS.TMP"] = Bytes(9000, 0xEE);
      game["DATA\\NPCS.TMP"] = Bytes(7000, 0xEE);
      game["TEMP.CFG"] = Bytes(20000, 'x');
      append(kPlayers, 100);
      append("DATA\\NPCS.DAT", 1);
      if (converter) {
        game.at("DATA\\KING.DAT").clear();
        game.at("DATA\\MAIL.DAT").clear();
        // A length set in bytes, without regard to where a record ends.
        game.at("DATA\\DRINKS.DAT").resize(150);
        append("DATA\\WANTED.DAT", 78);
      } else {
        game.at(kNonPlayers).clear();
      }
      break;
    case GameShape::Sparse:
      // Without the player file, expectInstallation has no partly converted player counts to try
      // and skips that step.
      game.erase(kPlayers);
      game.erase("DATA\\RQUESTS.DAT");
      game.erase("QUORVEX.CFG");
      std::erase_if(game, [](const auto& file) {
        return file.first.starts_with("NODE\\") || file.first.starts_with("DATA\\QXINTRO");
      });
      break;
  }
  return game;
}

RunOutcome runWholeProgram(const ProgramUnderTest& program, const GameFiles& game, DiskFault fault) {
  return runWholeProgram(program, game, DiskSetup{.fault = std::move(fault)});
}

RunOutcome runWholeProgram(const ProgramUnderTest& program, const GameFiles& game, const DiskSetup& setup) {
  return runWholeProgram(program, game, setup, RunKind::Run);
}

// The order of the setup matters: file systems and directories are there before the game's files
// are put on the disk, files are made read-only once they exist, and the fault goes in last, so
// that it is meant for the run and not for the setup.
RunOutcome runWholeProgram(const ProgramUnderTest& program, const GameFiles& game, const DiskSetup& setup,
                           RunKind kind, std::string_view backup) {
  MemoryDisk memory;
  memory.setHardLinks(setup.hardLinks);
  for (const auto& [name, fileSystem] : setup.fileSystems) memory.mountFileSystem(name, fileSystem);
  for (const std::string& name : setup.directories) memory.addDirectory(name);
  putOnDisk(memory, game);
  for (const std::string& name : setup.readOnlyFiles) memory.setReadOnly(name, true);
  memory.injectFault(setup.fault);
  // Built in any case, but passed over below when the setup names no read-only directory.
  ReadOnlyDirectoryDisk directory(memory, setup.readOnlyDirectory);
  Disk& below = setup.readOnlyDirectory.empty() ? static_cast<Disk&>(memory) : directory;
  // The trace lies on top, so it also records calls that the read-only directory turns down.
  TracingDisk disk(below);
  // A restore is answered with these two lines even if the setup brings answers of its own; the
  // other kinds take the setup's answers, or else the program's.
  ScriptedConsole console(kind == RunKind::Restore ? std::vector<std::string>{"Y", ""}
                                                   : setup.answers.value_or(program.answers));
  SetClock clock(setup.date.value_or(kRunDate));
  // Takes precedence over a plain date in the same setup.
  if (setup.dateAtReading) clock = SetClock(setup.dateAtReading);
  Host host{console, disk, clock};

  RunOutcome outcome;
  try {
    outcome.status = runWithFatalStop(console, [&] {
      switch (kind) {
        case RunKind::Check: return program.check(host, setup.settings);
        case RunKind::Restore: return program.restore(host, backup);
        case RunKind::CheckRestore: return program.checkRestore(host, backup);
        case RunKind::Run: break;
      }
      return program.run(host, setup.settings);
    });
  } catch (const DiskCrash&) {
    // A crash passes by the fatal stop's handling and leaves status at its initial value, so
    // crashed has to be looked at first. The results below are still gathered, since the memory
    // disk outlives the run.
    outcome.crashed = true;
  }
  outcome.struck = memory.faultStruck();
  outcome.text = console.text();
  outcome.transcript = console.transcript();
  outcome.unreadAtEnd = console.shownSinceLastRead();
  // Read from the memory disk directly, beneath the trace, so that gathering the results adds
  // nothing to the operations reported.
  outcome.files = filesOn(memory);
  outcome.durable = filesOf(memory.durableFiles());
  outcome.operations = disk.operations();
  outcome.openHandles = memory.openHandles();
  outcome.directories = memory.directoryNames();
  outcome.copiedBytes = memory.copiedBytes();
  return outcome;
}

ExpectedInstallation expectInstallation(const ProgramUnderTest& program, const GameFiles& game,
                                        const RunSettings& settings) {
  ExpectedInstallation expected;
  expected.before = game;
  expected.clean = runWholeProgram(program, game, DiskSetup{.settings = settings});
  for (const auto& [name, bytes] : game) {
    // A temporary file left by an earlier run holds nothing of the game's.
    if (isTemporaryFile(name)) continue;
    auto& acceptable = expected.acceptable[name];
    // The old bytes go in first: lostOrCorrupted takes front() to be the file as it was before the
    // run.
    acceptable.push_back(bytes);
    auto after = expected.clean.files.find(name);
    if (after == expected.clean.files.end()) {
      expected.mayBeGone[name] = true;
    } else if (after->second != bytes) {
      acceptable.push_back(after->second);
    }
  }
  // The non-player file may also come out as it does when fewer players were converted. With 3
  // player records, the game is run with the first 0, 1 and 2 of them; the clean run above covers
  // all 3. The division leaves a part record at the end uncounted.
  if (game.count(kPlayers) != 0 && game.count(kNonPlayers) != 0) {
    const std::size_t players = game.at(kPlayers).size() / program.playerRecordSize;
    for (std::size_t converted = 0; converted < players; ++converted) {
      GameFiles shorter = game;
      shorter[kPlayers] = firstRecords(game.at(kPlayers), program.playerRecordSize, converted);
      const RunOutcome run = runWholeProgram(program, shorter);
      auto& acceptable = expected.acceptable[kNonPlayers];
      const Bytes& npcs = run.files.at(kNonPlayers);
      // Results that are equal for several player counts are kept once.
      if (std::find(acceptable.begin(), acceptable.end(), npcs) == acceptable.end()) acceptable.push_back(npcs);
    }
  }
  return expected;
}

// Returns one line for each fault, and an empty list when there is none. Files that the game did
// not have before are not reported.
std::vector<std::string> lostOrCorrupted(const ExpectedInstallation& expected, const GameFiles& now) {
  std::vector<std::string> faults;
  for (const auto& [name, acceptable] : expected.acceptable) {
    auto found = now.find(name);
    if (found == now.end()) {
      // Where the file system takes no links, the commit moves an old file to its second name before
      // its new one takes its place: under the commit's record, that name holds it meanwhile.
      if (now.count("QXCOMMIT.JNL") != 0) found = now.find(name.substr(0, name.size() - 1) + "~");
      // Under the second name the old contents alone will do; a finished conversion there does not
      // stand in for the missing file.
      if (found != now.end() && found->second == acceptable.front()) continue;
      if (expected.mayBeGone.count(name) == 0) faults.push_back(name + " is missing");
      continue;
    }
    if (std::find(acceptable.begin(), acceptable.end(), found->second) == acceptable.end()) {
      faults.push_back(name + " holds " + sizeText(found->second) + ", neither its old " +
                       sizeText(acceptable.front()) + " nor a complete conversion");
    }
  }
  return faults;
}

}  // namespace quorvex::reliability
