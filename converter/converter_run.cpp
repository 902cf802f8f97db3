#include "converter/converter_run.h"

#include <array>
#include <memory>
#include <string>

#include "converter/config_update_018.h"
#include "converter/drink_conversion.h"
#include "converter/king_conversion.h"
#include "converter/mail_conversion.h"
#include "converter/market_conversion.h"
#include "converter/player_conversion.h"
#include "converter/quest_conversion.h"
#include "converter/wanted_conversion.h"
#include "engine/run_steps.h"
#include "records/game_files.h"
#include "toolkit/file_checks.h"
#include "toolkit/generators.h"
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

// Gives false when a section file was found but not converted cleanly.
bool convertSectionFiles(Host& host, ConverterBuffers& b) {
  Clock& clock = host.clock;
  auto pass = [](DataFileNames names, auto& in, auto& out, RecordConversion convert, bool atLeastOneRecord = false) {
    return DataFilePass{std::string(names.data), std::string(names.temporary), recordBytes(in), recordBytes(out),
                        std::move(convert), PassForm::Section, atLeastOneRecord};
  };
  const DataFilePass files[] = {
      pass(kKingFile, b.kingIn, b.kingOut, [&] { return convertKingRecord(b.kingIn, b.kingOut); }, true),
      pass(kMailFile, b.mailIn, b.mailOut, [&] { return convertMailRecord(b.mailIn, b.mailOut, clock); }),
      pass(kQuestsFile, b.questIn, b.questOut, [&] { return convertQuestRecord(b.questIn, b.questOut, clock); }),
      pass(kDrinksFile, b.drinkIn, b.drinkOut, [&] { return convertDrinkRecord(b.drinkIn, b.drinkOut, clock); }),
      pass(kMarketFile, b.marketIn, b.marketOut, [&] { return convertMarketRecord(b.marketIn, b.marketOut, clock); }),
      pass(kWantedFile, b.wantedIn, b.wantedOut, [&] { return convertWantedRecord(b.wantedIn, b.wantedOut, clock); }),
  };
  bool clean = true;
  for (const DataFilePass& file : files) {
    if (FilePresence presence = reportIfNotFound(host, file.source); presence != FilePresence::Present) {
      if (presence == FilePresence::Unreadable) clean = false;
      continue;
    }
    writeProgressLine(host.console, "Converting", file.source, kVersion);
    if (!convertDataFile(host, file)) clean = false;
  }
  return clean;
}

}  // namespace

int runConverter(Host& host) {
  Console& console = host.console;
  showStartScreen(console, "Converter", "0.17", kVersion);
  if (!confirmRun(console, "This program will Convert the following files :", kListedFiles)) return 0;

  bool failed = !deleteStaleFiles(host);
  // Heap-held: the buffers are a few kilobytes, and zero from the start.
  auto buffers = std::make_unique<ConverterBuffers>();
  RandomGenerator codes;
  PlayerFilesOutcome players =
      convertPlayerFiles(host, kVersion, recordBytes(buffers->playerIn), recordBytes(buffers->playerOut),
                         [&] { return convertPlayerRecord(buffers->playerIn, buffers->playerOut, codes); });
  failed = players.npcFileMissing || players.failed || failed;
  if (!convertSectionFiles(host, *buffers)) failed = true;
  if (!updateConfigTo018(host)) failed = true;
  return finishRun(console, failed);
}

}  // namespace quorvex
