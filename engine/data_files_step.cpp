#include "engine/data_files_step.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/run_steps.h"
#include "toolkit/output.h"

namespace quorvex {

DataFilesOutcome convertDataFiles(Host& host, const ProgramPlan& plan, std::span<const LookedAtFile> files,
                                  const RunSettings& settings) {
  DataFilesOutcome outcome;
  RandomGenerator codes;
  // One date text for the whole run, made anew only should the clock turn to another day.
  ClockDates dates(host.clock);
  // The carried output records, zero from the start and never cleared: bytes a conversion does not
  // write keep what an earlier record left there, which is how the game's own files look.
  std::vector<std::unique_ptr<std::vector<std::uint8_t>>> records;
  // Set for each file of the player form: after them, whether the last one was not there.
  bool playerFileSkipped = false;
  // A file whose records stay unconverted: the codes it would have drawn and the text tails its last
  // record would have left are not known, so a file that carries on from it waits for the run that
  // converts it, and then comes out as after one uninterrupted run.
  const LookedAtFile* unconverted = nullptr;
  for (const LookedAtFile& file : files) {
    const DataFileRow& row = file.row;
    if (row.carried == CarriedRecord::Own || records.empty()) {
      records.push_back(std::make_unique<std::vector<std::uint8_t>>(row.layouts.newSize, 0));
      unconverted = nullptr;
    }
    std::vector<std::uint8_t>& carried = *records.back();
    if (unconverted != nullptr && file.look.state == FileState::Old && file.look.records > 0) {
      writeColored(host.console, Colour::LightCyan, row.names.data);
      writeLineColored(host.console, Colour::LightRed,
                       " left unchanged: " + std::string(unconverted->row.names.data) + " has to be converted first.");
      if (row.form == PassForm::Player) playerFileSkipped = false;
      outcome.failed = true;
      outcome.oldRecordsLeft = true;
      continue;
    }
    const DataFilePass pass{std::string(row.names.data),
                            std::string(row.names.temporary),
                            row.conversion,
                            row.form,
                            row.layouts.written,
                            carried,
                            &codes,
                            &dates,
                            settings};
    // A file converted already is passed over as its conversion would have left the run: its codes
    // drawn and its last record in the carried record, whose text tails the next file takes on.
    auto passOver = [&](const DataFileLook& look) {
      codes.skip(row.conversion->drawsPerRecord * look.records);
      std::memcpy(carried.data(), look.lastRecord.data(), carried.size());
    };
    const FileOutcome done = convertAsFound(host, file, pass, plan.newVersion, passOver);
    if (row.form == PassForm::Player) {
      playerFileSkipped = done == FileOutcome::NotFound || done == FileOutcome::Unreadable;
    }
    if (!cleanOutcome(done)) outcome.failed = true;
    if ((done == FileOutcome::Converted || done == FileOutcome::ConvertedAfterAlert) && file.look.records > 0) {
      outcome.convertedRecords = true;
    }
    if ((done == FileOutcome::LeftUnchanged && file.look.records > 0) || done == FileOutcome::Unreadable) {
      outcome.oldRecordsLeft = true;
      unconverted = &file;
    }
  }
  if (playerFileSkipped) outcome.failed = true;
  return outcome;
}

}  // namespace quorvex
