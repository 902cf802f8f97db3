// The forms of the data-file pass on arbitrary files. The first bytes choose the conversion, the
// form (two or three threads converting ahead of turn, in chunks of one to six records or of the
// default size), the clock reading at which the day turns and, for the player files, where the input
// is split into DATA\USERS.DAT and DATA\NPCS.DAT; the rest are the files' bytes, records out of
// range, ragged ends and empty files included.
//
// Converted one after the other with one pair of run buffers, as a run takes them, the files must
// come out of every form exactly as out of one thread with chunks of the default size: every byte
// of every file, the screen, the output record and codes left for the next file, and the number of
// clock readings.
#include <cstdint>
#include <cstdio>
#include <string>

#include "converter/conversion_kinds.h"
#include "reliability/files_in_row.h"
#include "reliability/fuzz/fuzz_check.h"
#include "upgrader/upgrade_kind.h"

namespace {

using namespace quorvex;
using namespace quorvex::reliability;

struct Choice {
  const quorvex::RecordKind* kind;
  const char* file;  // for a section file; null for the two player files
  PassForm form;
  bool atLeastOneRecord;
  bool drawsCodes;
};

const Choice kChoices[] = {
    {&kPlayerConversion, nullptr, PassForm::Player, false, true},
    {&kPlayerUpgrade, nullptr, PassForm::Player, false, false},
    {&kKingConversion, "DATA\\KING.DAT", PassForm::Section, true, false},
    {&kMailConversion, "DATA\\MAIL.DAT", PassForm::Section, false, false},
    {&kQuestConversion, "DATA\\RQUESTS.DAT", PassForm::Section, false, false},
    {&kDrinkConversion, "DATA\\DRINKS.DAT", PassForm::Section, false, false},
    {&kMarketConversion, "DATA\\PLMARKET.DAT", PassForm::Section, false, false},
    {&kWantedConversion, "DATA\\WANTED.DAT", PassForm::Section, false, false},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kHeader = 5;
  if (size < kHeader) return 0;
  const Choice& choice = kChoices[data[0] % std::size(kChoices)];
  const RunSettings form{2u + data[1] % 2u, data[2] % 7 == 6 ? kRecordsPerChunk : 1u + data[2] % 7};
  const int clockTurn = data[3];
  const Bytes bytes(data + kHeader, data + size);

  FilesInRow row{choice.kind, choice.form, choice.atLeastOneRecord, choice.drawsCodes, {}};
  if (choice.file != nullptr) {
    row.files.emplace_back(choice.file, bytes);
  } else {
    const std::size_t split = bytes.size() * data[4] / 255;
    row.files.emplace_back("DATA\\USERS.DAT", Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(split)));
    row.files.emplace_back("DATA\\NPCS.DAT", Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(split), bytes.end()));
  }
  const RowOutcome oneThread = convertInRow(row, RunSettings{1, kRecordsPerChunk}, clockTurn);
  const RowOutcome ahead = convertInRow(row, form, clockTurn);
  const std::string difference = outcomeDifference(oneThread, ahead);
  FUZZ_CHECK(difference.empty(), "%u threads in chunks of %zu, the clock turning at reading %d:\n%s",
             form.conversionThreads, form.recordsPerChunk, clockTurn, difference.c_str());
  return 0;
}
