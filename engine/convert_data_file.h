// The pass that rewrites one data file through its temporary file, a chunk of records at a time.
#pragma once

#include <cstddef>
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

// The records a pass reads, converts and writes together, at most: a chunk's old and new records are
// each read and written in one call, under 2 MiB.
inline constexpr std::size_t kRecordsPerChunk = 1000;

// The run's conversion on records wherever they lie, with what it draws on. Given one, the pass
// converts with it, in `threads` threads, instead of with `convert` in the run's buffers.
struct ChunkedConversion {
  const RecordKind* kind = nullptr;
  RandomGenerator* codes = nullptr;  // the run's codes, which the conversion draws on and leaves drawn
  ClockDates* dates = nullptr;       // the run's dates; without them the pass reads the host's clock
  // 1: the pass's own thread reads a chunk, converts it and writes it, chunk after chunk. More: as
  // many threads convert chunks ahead of their turn while the pass's thread reads and writes.
  unsigned threads = 1;
  std::size_t recordsPerChunk = kRecordsPerChunk;
};

struct DataFilePass {
  std::string source;            // the data file, e.g. DATA\MAIL.DAT
  std::string temporary;         // its temporary file, e.g. DATA\MAIL.TMP
  std::span<std::uint8_t> input;   // the run's input buffer: one old record
  std::span<std::uint8_t> output;  // the run's output buffer: one new record, kept from file to file
  RecordConversion convert;      // fills `output` from `input`, or refuses the record
  PassForm form = PassForm::Section;
  // The King file: an empty or short file still yields one record, converted from what the read left.
  bool atLeastOneRecord = false;
  ChunkedConversion chunked{};
};

enum class PassOutcome {
  Replaced,            // the file holds its converted records, and nothing failed
  ReplacedAfterAlert,  // it holds them, but an alert was shown on the way
  LeftUnchanged,       // it is exactly as it was, and so said
};

// Converts the file and replaces it, or leaves it exactly as it was and says so. Either way no
// temporary file stays behind: a pass that fails, or that a fatal stop ends, erases it.
//
// Whatever the threads, the pass shows, writes and leaves in the run's buffers and codes exactly what
// one thread converting record after record would: the records, the first failure in file order with
// its alert, the lowest refused record, and, after a failure, the output record and codes of the
// records converted before it. Every disk operation and every reading of the clock happens on the
// calling thread, in an order that depends on the file alone.
PassOutcome convertDataFile(Host& host, const DataFilePass& pass);

// The line of a refused record: "Record 3 of DATA\USERS.DAT holds -1 in byte_0063, outside 0..9."
std::string refusalLine(std::uint64_t record, std::string_view name, const RangeViolation& refusal);

}  // namespace quorvex
