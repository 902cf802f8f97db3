#include "converter/converter_run.h"

#include <array>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "converter/config_update_018.h"
#include "converter/conversion_kinds.h"
#include "converter/player_conversion.h"
#include "engine/check_report.h"
#include "engine/file_look.h"
#include "engine/run_look.h"
#include "engine/run_steps.h"
#include "records/drink_record.h"
#include "records/game_files.h"
#include "records/generators.h"
#include "records/king_record.h"
#include "records/mail_record.h"
#include "records/market_record.h"
#include "records/player_checks.h"
#include "records/player_record_v20.h"
#include "records/quest_record.h"
#include "records/wanted_record.h"
#include "toolkit/file_checks.h"
#include "toolkit/output.h"

namespace quorvex {

namespace {

constexpr std::string_view kVersion = "0.18";

constexpr std::array<std::string_view, 9> kListedFiles = {
    kUsersFile.data,  kNpcsFile.data,   kKingFile.data,   kMailFile.data, kQuestsFile.data,
    kDrinksFile.data, kMarketFile.data, kWantedFile.data, kConfigFile};

// Files of the old version that the new one must not find.
constexpr std::array<std::string_view, 7> kStaleFiles = {kOnlinersFile,  kIntroFiles[0], kIntroFiles[1],
                                                         kIntroFiles[2], kIntroFiles[3], kIntroFiles[4],
                                                         kIntroFiles[5]};

// The run's record buffers, one input and one output per kind of record. They start at zero and are
// never cleared: bytes a conversion does not write keep what an earlier record left there, which is
// how the game's own files look.
struct ConverterBuffers {
  PlayerRecordV17 playerIn{};
  PlayerRecordV18 playerOut{};
  KingRecordV17 kingIn{};
  KingRecordV18 kingOut{};
  MailRecordV17 mailIn{};
  MailRecordV18 mailOut{};
  QuestRecordV17 questIn{};
  QuestRecordV18 questOut{};
  DrinkRecordV17 drinkIn{};
  DrinkRecordV18 drinkOut{};
  MarketRecordV17 marketIn{};
  MarketRecordV18 marketOut{};
  WantedRecordV17 wantedIn{};
  WantedRecordV18 wantedOut{};
};

// Gives false when a stale file was there but could not be deleted.
bool deleteStaleFiles(Host& host) {
  bool deleted = true;
  for (std::string_view name : kStaleFiles) {
    // A stale file that is there but will not open for reading can still be erased.
    if (checkFile(host.disk, name) == FilePresence::Missing) continue;
    writeColored(host.console, Colour::Green, "the file ");
    writeColored(host.console, Colour::LightCyan, name);
    writeLineColored(host.console, Colour::Green, " has been deleted...");
    if (!deleteFile(host.disk, host.console, name)) deleted = false;
  }
  return deleted;
}

// 0.20 player records, which only the upgrader writes.
constexpr OtherVersion kNewerPlayerRecords[] = {
    otherVersionOf<PlayerRecordV20>("It holds whole 0.20 records, newer than this program.")};

constexpr std::string_view kOldVersion = "0.17";

// Gives false when a section file was found but not converted cleanly.
bool convertSectionFiles(Host& host, ConverterBuffers& b, std::span<const LookedAtFile, 6> files,
                         const RunSettings& settings, ClockDates& dates) {
  auto pass = [&](DataFileNames names, auto& in, auto& out, const RecordKind& kind, bool atLeastOneRecord = false) {
    return DataFilePass{std::string(names.data), std::string(names.temporary), recordBytes(in), recordBytes(out),
                        {}, PassForm::Section, atLeastOneRecord, chunkedConversion(settings, kind, nullptr, &dates)};
  };
  const DataFilePass passes[] = {
      pass(kKingFile, b.kingIn, b.kingOut, kKingConversion, true),
      pass(kMailFile, b.mailIn, b.mailOut, kMailConversion),
      pass(kQuestsFile, b.questIn, b.questOut, kQuestConversion),
      pass(kDrinksFile, b.drinkIn, b.drinkOut, kDrinkConversion),
      pass(kMarketFile, b.marketIn, b.marketOut, kMarketConversion),
      pass(kWantedFile, b.wantedIn, b.wantedOut, kWantedConversion),
  };
  bool clean = true;
  // Each section file has buffers of its own, so one already converted passes nothing on.
  for (std::size_t k = 0; k < files.size(); ++k) {
    if (!cleanOutcome(convertAsFound(host, files[k], passes[k], kVersion))) clean = false;
  }
  return clean;
}

}  // namespace

std::array<LookedAtFile, 8> converterDataFiles() {
  return {{
      {kUsersFile, layoutsOf<PlayerRecordV17, PlayerRecordV18>(kOldVersion, kVersion, kNewerPlayerRecords)},
      {kNpcsFile, layoutsOf<PlayerRecordV17, PlayerRecordV18>(kOldVersion, kVersion, kNewerPlayerRecords)},
      {kKingFile, layoutsOf<KingRecordV17, KingRecordV18>(kOldVersion, kVersion, {}, RecordsWritten::One)},
      {kMailFile, layoutsOf<MailRecordV17, MailRecordV18>(kOldVersion, kVersion)},
      {kQuestsFile, layoutsOf<QuestRecordV17, QuestRecordV18>(kOldVersion, kVersion)},
      {kDrinksFile, layoutsOf<DrinkRecordV17, DrinkRecordV18>(kOldVersion, kVersion)},
      {kMarketFile, layoutsOf<MarketRecordV17, MarketRecordV18>(kOldVersion, kVersion)},
      {kWantedFile, layoutsOf<WantedRecordV17, WantedRecordV18>(kOldVersion, kVersion)},
  }};
}

int runConverter(Host& host) { return runConverter(host, RunSettings{}); }

int runConverter(Host& host, const RunSettings& settings) {
  Console& console = host.console;
  showStartScreen(console, "Converter", kOldVersion, kVersion);
  if (!confirmRun(console, "This program will Convert the following files :", kListedFiles)) return 0;

  // Every file is looked at before anything changes; a file that cannot be converted stops the
  // run here, with the installation exactly as it was.
  std::array<LookedAtFile, 8> files = converterDataFiles();
  lookAtFiles(host.disk, files);
  const ConfigLook config = lookAtConfig(host.disk, kConfigFile, kFixedLinesOf018);
  const ConfigRule configRule{kVersion, kLinesNeededBy018, kFixedLinesOf018};
  if (reportProblems(console, files, config, configRule)) return endWithNothingChanged(console);
  passOverFilesOfEveryVersion(files, &config);

  // Over a finished game the stale files are the live game's own (the node list above all): the
  // clean-up is for a game that still has something of 0.17 in it.
  bool failed = false;
  if (somethingLeftToConvert(files, &config)) failed = !deleteStaleFiles(host);

  // Heap-held: the buffers are a few kilobytes, and zero from the start.
  auto buffers = std::make_unique<ConverterBuffers>();
  RandomGenerator codes;
  // One date text for the whole run, made anew only should the clock turn to another day.
  ClockDates dates(host.clock);
  // A player file converted already is passed over as its conversion would have left the run: its
  // codes drawn and its last record in the output buffer, whose text tails the next file takes on.
  auto passOver = [&](const DataFileLook& look) {
    skipCodes(codes, look.records, kPlayerCodeLength);
    std::memcpy(&buffers->playerOut, look.lastRecord.data(), sizeof(PlayerRecordV18));
  };
  PlayerFilesOutcome players =
      convertPlayerFiles(host, kVersion, std::span(files).first<2>(), recordBytes(buffers->playerIn),
                         recordBytes(buffers->playerOut), {}, passOver,
                         chunkedConversion(settings, kPlayerConversion, &codes));
  failed = players.npcFileMissing || players.failed || failed;
  if (!convertSectionFiles(host, *buffers, std::span(files).last<6>(), settings, dates)) failed = true;
  if (config.presence != FilePresence::Present) {
    reportNotFound(console, kConfigFile);
    // A configuration that is there but will not open keeps its old options: that is a failure.
    if (config.presence == FilePresence::Unreadable) failed = true;
  } else if (config.marked) {
    reportAlreadyConverted(console, kConfigFile, kVersion);
  } else if (!updateConfigTo018(host)) {
    failed = true;
  }
  return finishRun(console, failed);
}

int checkConverter(Host& host) {
  std::array<LookedAtFile, 8> files = converterDataFiles();
  // The update adds 46 lines: the block of 45 and option 132; options 12 and 53 take old lines.
  const CheckPlan plan{kOldVersion, kVersion, files, kStaleFiles, {kVersion, kLinesNeededBy018, kFixedLinesOf018}, 46};
  return checkInstallation(host, plan);
}

}  // namespace quorvex
