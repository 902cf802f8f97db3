// The pass that rewrites one data file record by record through its temporary file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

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

enum class PassOutcome {
  Replaced,            // the file holds its converted records, and nothing failed
  ReplacedAfterAlert,  // it holds them, but an alert was shown on the way
  LeftUnchanged,       // it is exactly as it was, and so said
};

// Converts the file and replaces it, or leaves it exactly as it was and says so. Either way no
// temporary file stays behind: a pass that fails, or that a fatal stop ends, erases it.
PassOutcome convertDataFile(Host& host, const DataFilePass& pass);

// The line of a refused record: "Record 3 of DATA\USERS.DAT holds -1 in byte_0063, outside 0..9."
std::string refusalLine(std::uint64_t record, std::string_view name, const RangeViolation& refusal);

}  // namespace quorvex
