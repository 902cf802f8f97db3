#include "engine/data_files_step.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/convert_data_file.h"
#include "engine/run_steps.h"
#include "toolkit/output.h"
#include "engine/room_figures.h"

namespace quorvex {

namespace {

// What the pass leaves out of a file, on a line of its own below its progress line: a part record
// behind its last whole record, or a file too short for any record, which the pass leaves empty.
// The part record of a file that gets one record whatever it holds goes into that record.
void reportDroppedBytes(Console& console, const LookedAtFile& file) {
  const DataFileLook& look = file.look;
  if (look.partBytes == 0) return;
  if (file.row.layouts.written == RecordsWritten::One && look.records == 0) return;
  const std::string bytes = groupedNumber(look.partBytes) + (look.partBytes == 1 ? " byte" : " bytes");
  writeColored(console, Colour::LightCyan, file.row.names.data);
  writeLineColored(console, Colour::White,
                   look.records == 0 ? " is left empty: its " + bytes + (look.partBytes == 1 ? " is" : " are") +
                                           " less than one record."
                                     : " loses the part record of " + bytes + " at its end.");
}

}  // namespace

bool prepareDataFiles(Host& host, const ProgramPlan& plan, std::span<const LookedAtFile> files,
                      const RunSettings& settings, Commit& commit) {
  Console& console = host.console;
  RandomGenerator codes;
  // One date text for the whole run, made anew only should the clock turn to another day.
  ClockDates dates(host.clock);
  // The carried output records, zero from the start and never cleared: bytes a conversion does not
  // write keep what an earlier record left there, which is how the game's own files look.
  std::vector<std::unique_ptr<std::vector<std::uint8_t>>> records;
  for (const LookedAtFile& file : files) {
    const DataFileRow& row = file.row;
    if (row.carried == CarriedRecord::Own || records.empty()) {
      records.push_back(std::make_unique<std::vector<std::uint8_t>>(row.layouts.newSize, 0));
    }
    std::vector<std::uint8_t>& carried = *records.back();
    switch (file.look.state) {
      case FileState::Missing:
      case FileState::Unreadable:
        reportNotFound(console, row.names.data);
        continue;
      case FileState::New:
        // A file converted already is passed over as its conversion would have left the run: its codes
        // drawn and its last record in the carried record, whose text tails the next file takes on.
        reportAlreadyConverted(console, row.names.data, plan.newVersion);
        codes.skip(row.conversion->drawsPerRecord * file.look.records);
        std::memcpy(carried.data(), file.look.lastRecord.data(), carried.size());
        continue;
      case FileState::Empty:
      case FileState::Short:
        // A file of every version holds no record to pass on.
        if (!file.passedOver) break;
        reportAlreadyConverted(console, row.names.data, plan.newVersion);
        continue;
      default:
        break;
    }
    writeProgressLine(console, "Converting", row.names.data, plan.newVersion);
    const DataFilePass pass{std::string(row.names.data),
                            std::string(row.names.temporary),
                            row.conversion,
                            row.form,
                            row.layouts.written,
                            carried,
                            &codes,
                            &dates,
                            settings};
    std::unique_ptr<Replacement> prepared = prepareDataFile(host, pass);
    if (prepared == nullptr) return false;
    commit.replace(std::move(prepared));
    reportDroppedBytes(console, file);
  }
  return true;
}

}  // namespace quorvex
