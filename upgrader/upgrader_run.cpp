#include "upgrader/upgrader_run.h"

#include <array>
#include <cstring>
#include <memory>

#include "engine/check_report.h"
#include "engine/file_look.h"
#include "engine/run_look.h"
#include "engine/run_steps.h"
#include "records/game_files.h"
#include "records/player_checks.h"
#include "toolkit/output.h"
#include "upgrader/config_update_020.h"
#include "upgrader/upgrade_kind.h"

namespace quorvex {

namespace {

constexpr std::string_view kOldVersion = "0.19";
constexpr std::string_view kVersion = "0.20";

// 0.17 player records, which the converter takes first.
constexpr OtherVersion kOlderPlayerRecords[] = {
    otherVersionOf<PlayerRecordV17>("It holds whole 0.17 records: convert it with converter first.")};

constexpr std::array<std::string_view, 2> kListedFiles = {kUsersFile.data, kNpcsFile.data};

// The run's player record buffers: zero from the start and never cleared.
struct UpgraderBuffers {
  PlayerRecordV18 playerIn{};
  PlayerRecordV20 playerOut{};
};

}  // namespace

std::array<LookedAtFile, 2> upgraderDataFiles() {
  return {{
      {kUsersFile, layoutsOf<PlayerRecordV18, PlayerRecordV20>(kOldVersion, kVersion, kOlderPlayerRecords)},
      {kNpcsFile, layoutsOf<PlayerRecordV18, PlayerRecordV20>(kOldVersion, kVersion, kOlderPlayerRecords)},
  }};
}

int runUpgrader(Host& host) { return runUpgrader(host, RunSettings{}); }

int runUpgrader(Host& host, const RunSettings& settings) {
  Console& console = host.console;
  showStartScreen(console, "Upgrader", kOldVersion, kVersion);
  if (!confirmRun(console, "This program will Update the following files :", kListedFiles)) return 0;

  // Both player files and the configuration are looked at before anything changes.
  std::array<LookedAtFile, 2> files = upgraderDataFiles();
  lookAtFiles(host.disk, files);
  const ConfigLook config = lookAtConfig(host.disk, kConfigFile, {});
  if (reportProblems(console, files, config, {kVersion, kLinesNeededBy020, {}})) return endWithNothingChanged(console);
  passOverFilesOfEveryVersion(files, nullptr);

  auto buffers = std::make_unique<UpgraderBuffers>();
  // A player file upgraded already leaves its last record in the output buffer, whose text tails the
  // next file takes on; the upgrader draws no codes.
  auto passOver = [&](const DataFileLook& look) {
    std::memcpy(&buffers->playerOut, look.lastRecord.data(), sizeof(PlayerRecordV20));
  };
  PlayerFilesOutcome players =
      convertPlayerFiles(host, kVersion, files, recordBytes(buffers->playerIn), recordBytes(buffers->playerOut), {},
                         passOver, chunkedConversion(settings, kPlayerUpgrade));
  bool failed = players.npcFileMissing || players.failed;
  // The other data files of the game: this version leaves them as they are, but the operator is told
  // which ones are missing. One that will not open changes nothing this run does.
  for (const DataFileNames& file : kSectionFiles) reportIfNotFound(host, file.data);

  // QUORVEX.CFG cannot show whether it holds options 195 and 196: they go in with the run that
  // upgrades the last player records still of 0.19, and only then, so that no later run adds them
  // twice. A run that leaves a player file with records unconverted leaves them to the run that
  // converts it.
  if (config.presence != FilePresence::Present) {
    reportNotFound(console, kConfigFile);
    if (config.presence == FilePresence::Unreadable) failed = true;
  } else if (players.convertedRecords && !players.oldRecordsLeft) {
    if (!updateConfigTo020(host)) failed = true;
  } else {
    writeColored(console, Colour::LightCyan, kConfigFile);
    writeLineColored(console, Colour::LightRed, " left as it is: check options 195 and 196.");
    failed = true;
  }
  return finishRun(console, failed);
}

int checkUpgrader(Host& host) {
  std::array<LookedAtFile, 2> files = upgraderDataFiles();
  const CheckPlan plan{kOldVersion, kVersion, files, {}, {kVersion, kLinesNeededBy020, {}}, 2, true};
  return checkInstallation(host, plan);
}

}  // namespace quorvex
