// The pass that rewrites one data file record by record through its temporary file.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "engine/record_conversion.h"
#include "toolkit/host.h"

namespace quorvex {

// The player form names both files "FILEX" in its alerts and stops the run when the record count
// fails; the section form names the files and counts 0 records then.
enum class PassForm { Player, Section };

struct DataFilePass {
  std::string source;            // the data file, e.g. DATA\MAIL.DAT
  std::string temporary;         // its temporary file, e.g. DATA\MAIL.TMP
  std::span<std::uint8_t> input;  // the run's input buffer: one old record
  std::span<const std::uint8_t> output;  // the run's output buffer: one new record
  RecordConversion convert;      // fills `output` from `input`, or refuses the record
  PassForm form = PassForm::Section;
  // The King file: an empty or short file still yields one record, converted from what the read left.
  bool atLeastOneRecord = false;
};

// Converts the file and replaces it, or leaves it exactly as it was and says so. Gives true when the
// file was replaced without any failure to report.
bool convertDataFile(Host& host, const DataFilePass& pass);

}  // namespace quorvex
