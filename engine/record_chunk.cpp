/*
 * Places a run of records in its two buffers and converts it in file order, seeding each new
 * record with the one before it and handing the last on to the records that follow.
 */
#include "engine/record_chunk.h"

#include <cstring>

namespace quorvex {

RecordChunk::RecordChunk(std::size_t oldSize, std::size_t newSize, std::size_t capacity)
    : oldSize_(oldSize), newSize_(newSize), old_(capacity * oldSize), new_(capacity * newSize) {}

void RecordChunk::place(std::uint64_t first, std::size_t count) {
  first_ = first;
  count_ = count;
}

ChunkOutcome convertInOrder(const RecordConversion& kind, RecordChunk& chunk, std::span<const std::uint8_t> before,
                            ConversionContext& context) {
  ChunkOutcome outcome;
  for (std::size_t k = 0; k < chunk.count(); ++k) {
    std::uint8_t* out = chunk.newRecord(k);
    // The conversion leaves some bytes unwritten, and those keep what is copied here: record 0
    // starts from before, record 1 from new record 0.
    std::memcpy(out, k == 0 ? before.data() : chunk.newRecord(k - 1), kind.newSize);
    outcome.refusal = kind.convert(chunk.oldRecord(k), out, context);
    if (outcome.refusal) break;
    ++outcome.converted;
  }
  return outcome;
}

void keepLastConverted(RecordChunk& chunk, const ChunkOutcome& outcome, std::span<std::uint8_t> last) {
  if (outcome.converted == 0) return;
  std::memcpy(last.data(), chunk.newRecord(outcome.converted - 1), chunk.newSize());
}

}  // namespace quorvex
