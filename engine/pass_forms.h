// The ways a pass converts a file's records between reading and writing them: chunk after chunk on
// the pass's own thread, chunks ahead of their turn on threads of their own, and the one record of a
// file whose pass always writes one. Each leaves in `Carried` exactly what converting record after
// record would, and tells its failures through the pass's files.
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

// Worker threads convert the chunks ahead of their turn while this thread reads them, a few ahead,
// and then takes each in file order: it checks what the worker presumed (the codes at the chunk's
// first record, the date) against the records before it and the clock, converts the chunk anew in
// order where that did not hold, and writes it. The order of the disk operations depends on the file
// alone; a failure met ahead of its turn (a read) is told only when its turn comes, so that the first
// failure in file order is the one told. A system that cannot start a thread gets convertInTurn.
void convertAhead(PassFiles& files, Carried& carried, std::uint64_t records, std::size_t perChunk,
                  unsigned threads);

// The one record of a file whose pass always writes one (the King file), converted from what the read
// of an empty or short file left in a record of zeros; that read's alert is part of the design and
// fails nothing.
void convertOneRecord(PassFiles& files, Carried& carried);

}  // namespace quorvex
