// The pass that rewrites one data file through its temporary file, a chunk of records at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/record_conversion.h"
#include "engine/run_settings.h"
#include "toolkit/host.h"
#include "toolkit/replacement.h"

namespace quorvex {

// The player form names both files "FILEX" in its alerts and stops the run when the record count
// fails; the section form names the files and counts 0 records then.
enum class PassForm { Player, Section };

// One data file's pass, and what the run lends it: the output record that the file's records carry
// on from and leave for the next file, the run's codes and dates.
struct DataFilePass {
  std::string source;     // the data file, e.g. DATA\MAIL.DAT
  std::string temporary;  // its temporary file, e.g. DATA\MAIL.TMP
  const RecordConversion* conversion = nullptr;
  PassForm form = PassForm::Section;
  RecordsWritten written = RecordsWritten::AsMany;
  std::span<std::uint8_t> carried;  // one new record, kept from file to file
  RandomGenerator* codes = nullptr;  // the run's codes, which the conversion draws on and leaves drawn
  ClockDates* dates = nullptr;       // the run's dates; without them the pass reads the host's clock
  RunSettings settings{};
};

enum class PassOutcome {
  Replaced,            // the file holds its converted records, and nothing failed
  ReplacedAfterAlert,  // it holds them, but an alert was shown on the way
  LeftUnchanged,       // it is exactly as it was, and so said
};

// Converts the file and replaces it, or leaves it exactly as it was and says so. Either way no
// temporary file stays behind: a pass that fails, or that a fatal stop ends, erases it.
//
// Whatever the threads, the pass shows, writes and leaves in the run's carried record and codes
// exactly what one thread converting record after record would: the records, the first failure in
// file order with its alert, the lowest refused record, and, after a failure, the output record and
// codes of the records converted before it. The disk operations come one at a time, in an order that
// depends on the file alone, and the clock is read in record order, whichever of the pass's threads
// makes them.
PassOutcome convertDataFile(Host& host, const DataFilePass& pass);

// The pass of a run that commits its files together: writes the new file beside the data file, whole
// and durable, ends the progress line with " DONE." and hands the new file over for the commit; or,
// after a failure, leaves the data file as it was, says so, and hands over nothing. A fatal stop on
// the way erases the new file.
std::unique_ptr<Replacement> prepareDataFile(Host& host, const DataFilePass& pass);

}  // namespace quorvex
