// The forms of the data-file pass on arbitrary files. The first bytes choose the data file of one of
// the programs' plans, the form (a partner thread beside the pass's or none, in chunks of one to
// six records or of the default size), the clock reading at which the day turns and, for the player
// files, where the input is split into DATA\USERS.DAT and DATA\NPCS.DAT; the rest are the files'
// bytes, records out of range, ragged ends and empty files included.
//
// Converted one after the other with one pair of run buffers, as a run takes them, the files must
// come out of every form exactly as out of the pass's own thread with chunks of the default size: every byte
// of every file, the screen, the output record and codes left for the next file, and the number of
// clock readings.
#include <cstdint>
#include <cstdio>
#include <string>

#include <vector>

#include "converter/converter_plan.h"
#include "reliability/files_in_row.h"
#include "reliability/fuzz/fuzz_check.h"
#include "upgrader/upgrader_plan.h"

namespace {

using namespace quorvex;
using namespace quorvex::reliability;

// Every data file of both programs, as their plans have them.
std::vector<const DataFileRow*> dataFiles() {
  std::vector<const DataFileRow*> rows;
  for (const ProgramPlan* plan : {&converterPlan(), &upgraderPlan()}) {
    for (const DataFileRow& row : plan->dataFiles) rows.push_back(&row);
  }
  return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kHeader = 5;
  if (size < kHeader) return 0;
  static const std::vector<const DataFileRow*> rows = dataFiles();
  const std::size_t choice = data[0] % rows.size();
  const RunSettings form{data[1] % 4 != 0, data[2] % 7 == 6 ? kRecordsPerChunk : 1u + data[2] % 7};
  const int clockTurn = data[3];
  const Bytes bytes(data + kHeader, data + size);

  // A file that the next one carries on from (the player file) shares the input with it.
  FilesInRow row{rows[choice], {}};
  const DataFileRow* next = choice + 1 < rows.size() ? rows[choice + 1] : nullptr;
  if (next == nullptr || next->carried != CarriedRecord::FromFileBefore) {
    row.files.emplace_back(std::string(rows[choice]->names.data), bytes);
  } else {
    const std::size_t split = bytes.size() * data[4] / 255;
    row.files.emplace_back(std::string(rows[choice]->names.data),
                           Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(split)));
    row.files.emplace_back(std::string(next->names.data),
                           Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(split), bytes.end()));
  }
  const RowOutcome oneThread = convertInRow(row, RunSettings{false, kRecordsPerChunk}, clockTurn);
  const RowOutcome other = convertInRow(row, form, clockTurn);
  const std::string difference = outcomeDifference(oneThread, other);
  FUZZ_CHECK(difference.empty(), "%s in chunks of %zu, the clock turning at reading %d:\n%s",
             form.partnerThread ? "a partner thread" : "no partner thread", form.recordsPerChunk, clockTurn,
             difference.c_str());
  return 0;
}
