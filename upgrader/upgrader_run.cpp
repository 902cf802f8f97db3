#include "upgrader/upgrader_run.h"

#include <array>
#include <memory>

#include "engine/run_steps.h"
#include "records/game_files.h"
#include "upgrader/config_update_020.h"
#include "upgrader/player_upgrade.h"

namespace quorvex {

namespace {

constexpr std::string_view kVersion = "0.20";

constexpr std::array<std::string_view, 2> kListedFiles = {kUsersFile.data, kNpcsFile.data};

// The run's player record buffers: zero from the start and never cleared.
struct UpgraderBuffers {
  PlayerRecordV18 playerIn{};
  PlayerRecordV20 playerOut{};
};

}  // namespace

int runUpgrader(Host& host) {
  Console& console = host.console;
  showStartScreen(console, "Upgrader", "0.19", kVersion);
  if (!confirmRun(console, "This program will Update the following files :", kListedFiles)) return 0;

  auto buffers = std::make_unique<UpgraderBuffers>();
  PlayerFilesOutcome players =
      convertPlayerFiles(host, kVersion, recordBytes(buffers->playerIn), recordBytes(buffers->playerOut),
                         [&] { return upgradePlayerRecord(buffers->playerIn, buffers->playerOut); });
  bool failed = players.npcFileMissing || players.failed;
  // The other data files of the game: this version leaves them as they are, but the operator is told
  // which ones are missing. One that will not open changes nothing this run does.
  for (const DataFileNames& file : kSectionFiles) reportIfNotFound(host, file.data);
  if (!updateConfigTo020(host)) failed = true;
  return finishRun(console, failed);
}

}  // namespace quorvex
