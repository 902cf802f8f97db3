// The ways a pass converts a file's records between reading and writing them: chunk after chunk on
// the pass's thread and a partner thread in turn, chunk after chunk on the pass's own thread, and the
// one record of a file whose pass always writes one. Each leaves in `Carried` exactly what converting
// record after record would, and tells its failures through the pass's files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/pass_files.h"
#include "engine/record_conversion.h"

namespace quorvex {

// What converting a file's records carries from record to record: the output record the records
// converted so far left, the codes they drew, and the run's dates.
struct Carried {
  const RecordConversion& conversion;
  std::vector<std::uint8_t> last;
  RandomGenerator codes;
  ClockDates& dates;
};

// The pass's own thread reads each chunk, converts it and writes it, one chunk after the other.
void convertInTurn(PassFiles& files, Carried& carried, std::uint64_t records, std::size_t perChunk);

// The pass's thread and a partner thread take every second chunk each, and each reads, converts and
// writes its own chunks, so that a chunk's bytes stay with the processor that read them. The disk
// operations come in the order of one thread reading a chunk ahead (read 0, read 1, then write k and
// read k + 2), one at a time; the chunks are converted one after the other, each from what the one
// before it left, reading the clock in record order; a failure is told at the failed chunk's turn to
// be written, as on one thread. A system that cannot start a thread, or a file of one chunk, gets
// convertInTurn.
void convertAlongside(PassFiles& files, Carried& carried, std::uint64_t records, std::size_t perChunk);

// The one record of a file whose pass always writes one (the King file), converted from what the read
// of an empty or short file left in a record of zeros; that read's alert is part of the design and
// fails nothing.
void convertOneRecord(PassFiles& files, Carried& carried);

}  // namespace quorvex
