// The ways a pass converts a file's records between reading and writing them: chunk after chunk on
// a thread of its own while the pass's thread reads and writes, chunk after chunk on the pass's own
// thread, and the one record of a file whose pass always writes one. Each leaves in `Carried` exactly
// what converting record after record would, and tells its failures through the pass's files.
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

// A thread of its own converts each chunk as soon as it is read, from the output record and codes that
// the chunks before it left, while this thread writes the chunks before it and reads the ones after
// it; a chunk whose records took a date that the clock, read in record order when the chunk's turn
// comes, does not show is converted anew in order, and the chunks behind it again from what it left.
// The disk operations come in an order that depends on the file alone; a failed read ahead of its turn
// is told at its turn. A system that cannot start a thread gets convertInTurn.
void convertAlongside(PassFiles& files, Carried& carried, std::uint64_t records, std::size_t perChunk);

// The one record of a file whose pass always writes one (the King file), converted from what the read
// of an empty or short file left in a record of zeros; that read's alert is part of the design and
// fails nothing.
void convertOneRecord(PassFiles& files, Carried& carried);

}  // namespace quorvex
