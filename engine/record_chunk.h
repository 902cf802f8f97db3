// A run of records of a data file that the pass reads, converts and writes together, and the two ways
// of converting one: in order, from the output record in front of it, or ahead of its turn, without
// that record, and completed from it once it is known.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/record_conversion.h"
#include "toolkit/page_buffer.h"

namespace quorvex {

// The old records of a chunk as read, and the new ones as they are written, each in a buffer of its
// own that lies on the pages as the bytes lie in their file.
class RecordChunk {
 public:
  RecordChunk(std::size_t oldSize, std::size_t newSize, std::size_t capacity);

  // Puts the chunk at `count` records (at most its capacity) from record `first` (from 0).
  void place(std::uint64_t first, std::size_t count);

  std::uint64_t first() const { return first_; }
  std::size_t count() const { return count_; }
  std::uint64_t oldOffset() const { return first_ * oldSize_; }
  std::uint64_t newOffset() const { return first_ * newSize_; }
  std::size_t newSize() const { return newSize_; }

  std::span<std::uint8_t> oldBytes() { return old_.at(oldOffset(), count_ * oldSize_); }
  std::span<std::uint8_t> newBytes() { return new_.at(newOffset(), count_ * newSize_); }
  const std::uint8_t* oldRecord(std::size_t k) { return oldBytes().data() + k * oldSize_; }
  std::uint8_t* newRecord(std::size_t k) { return newBytes().data() + k * newSize_; }

 private:
  std::size_t oldSize_;
  std::size_t newSize_;
  PageBuffer old_;
  PageBuffer new_;
  std::uint64_t first_ = 0;
  std::size_t count_ = 0;
};

// What converting a chunk came to: how many records were converted, from its first, and the refusal
// of the record after them, if one was refused.
struct ChunkOutcome {
  std::size_t converted = 0;
  std::optional<RangeViolation> refusal;
};

// Converts the chunk's records one after the other into its new records, each from the output record
// that the one before it left, the first from `before`: exactly as the run's one output record goes
// from record to record. Stops at a refused record.
ChunkOutcome convertInOrder(const RecordConversion& kind, RecordChunk& chunk, std::span<const std::uint8_t> before,
                            ConversionContext& context);

// The dates of a chunk converted ahead of its turn: every record that takes one is given the date
// the run read last, and counted, so that the clock can be read for each of them afterwards, in record
// order, and the chunk converted anew should the clock show another day.
class PresumedDates final : public DateSource {
 public:
  explicit PresumedDates(std::string_view text) : text_(text) {}
  std::string_view today() override {
    if (counting_) ++requests_;
    return text_;
  }
  // Only the first of a record's two conversions counts.
  void count(bool counting) { counting_ = counting; }
  std::uint64_t requests() const { return requests_; }

 private:
  std::string_view text_;
  bool counting_ = true;
  std::uint64_t requests_ = 0;
};

// A chunk converted ahead of its turn, before the output record in front of it is known.
//
// Its records are converted twice, from two output records that differ in every byte. A byte where
// the two agree after a record was written by that record or one before it in the chunk, with what
// the record in front of the chunk cannot change; a byte where they differ is one that no record of
// the chunk has written yet, and holds what the record in front of the chunk holds there. So once that
// record is known, each record of the chunk takes from it the bytes still unwritten after it, and the
// chunk is exactly what converting it in order would have made.
class AheadConversion {
 public:
  explicit AheadConversion(std::size_t newSize);

  // Converts the chunk's records into its new records, drawing on `codes`, as they stand at the
  // chunk's first record, and on `dates`. Stops at a refused record. Gives false in `trustworthy` when
  // the two conversions of a record drew differently or refused differently: then the conversion
  // depends on what the output record held before, and the chunk must be converted in order.
  ChunkOutcome convert(const RecordConversion& kind, RecordChunk& chunk, RandomGenerator& codes, PresumedDates& dates,
                       bool& trustworthy);

  // Gives each of the first `records` records of the chunk the bytes that were still unwritten after
  // it, from `before`, the output record in front of the chunk.
  void complete(RecordChunk& chunk, std::size_t records, std::span<const std::uint8_t> before) const;

 private:
  // Bytes [offset, offset + length) of the output record.
  struct ByteRun {
    std::uint32_t offset;
    std::uint32_t length;
  };
  // From `record` on, the bytes still unwritten are runs_[begin, end).
  struct Unwritten {
    std::size_t record;
    std::size_t begin;
    std::size_t end;
  };

  void noteWritten(std::size_t record);

  std::vector<std::uint8_t> fromZeros_;  // the output record of the conversions from 0x00 bytes
  std::vector<std::uint8_t> fromOnes_;   // and of those from 0xFF bytes
  std::vector<ByteRun> runs_;
  std::vector<Unwritten> unwritten_;
};

}  // namespace quorvex
