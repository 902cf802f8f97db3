#include "engine/game_directory.h"

#include <cstdint>

#include "engine/commit.h"
#include "records/game_files.h"
#include "toolkit/file_checks.h"
#include "toolkit/output.h"

namespace quorvex {

namespace {

// The directory of the game's data files.
constexpr std::string_view kDataDirectory = "DATA";

}  // namespace

bool looksLikeGameDirectory(Disk& disk) {
  // DATA first: a game has it, and the look that follows opens QUORVEX.CFG only once.
  std::uint64_t entries = 0;
  const int data = disk.countEntries(kDataDirectory, entries);
  if (data != kFileNotFound && data != kPathNotFound) return true;
  return checkFile(disk, kConfigFile) != FilePresence::Missing || commitRecorded(disk);
}

void reportNotAGameDirectory(Console& console, const RunSettings& settings) {
  const bool named = !settings.gameDirectory.empty();
  writeLineColored(console, Colour::LightRed,
                   std::string(named ? "The directory of -C" : "This directory") + " holds neither " +
                       std::string(kConfigFile) + " nor " + std::string(kDataDirectory) + ": no game is here.");
  writeLineColored(console, Colour::White,
                   named ? "Name the game's own directory, the one that holds QUORVEX.CFG: -C DIR."
                         : "Start the program in the game's directory, or name that directory: -C DIR.");
}

void tellLaterProgram(Console& console, const ProgramPlan& plan, const Assessment& assessment) {
  if (plan.laterProgram.empty() || assessment.somethingToConvert) return;
  // A stamp of the new version holds too: the game's own upgrade leaves the stamp as it was.
  if (!assessment.look.judgement.decided() || !assessment.look.judgement.isNew) return;
  writeLineColored(console, Colour::White, plan.laterProgram);
}

}  // namespace quorvex
