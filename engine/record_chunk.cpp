#include "engine/record_chunk.h"

#include <algorithm>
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
    std::memcpy(out, k == 0 ? before.data() : chunk.newRecord(k - 1), kind.newSize);
    outcome.refusal = kind.convert(chunk.oldRecord(k), out, context);
    if (outcome.refusal) break;
    ++outcome.converted;
  }
  return outcome;
}

AheadConversion::AheadConversion(std::size_t newSize) : fromZeros_(newSize), fromOnes_(newSize) {}

ChunkOutcome AheadConversion::convert(const RecordConversion& kind, RecordChunk& chunk, RandomGenerator& codes,
                                      PresumedDates& dates, bool& trustworthy) {
  trustworthy = true;
  std::fill(fromZeros_.begin(), fromZeros_.end(), std::uint8_t{0x00});
  std::fill(fromOnes_.begin(), fromOnes_.end(), std::uint8_t{0xFF});
  runs_.assign(1, ByteRun{0, static_cast<std::uint32_t>(fromZeros_.size())});
  unwritten_.assign(1, Unwritten{0, 0, 1});
  ConversionContext context{codes, dates};
  ChunkOutcome outcome;
  for (std::size_t k = 0; k < chunk.count(); ++k) {
    const RandomGenerator start = codes;
    dates.count(true);
    std::optional<RangeViolation> refusal = kind.convert(chunk.oldRecord(k), fromZeros_.data(), context);
    const RandomGenerator after = codes;
    codes = start;
    dates.count(false);
    const std::optional<RangeViolation> again = kind.convert(chunk.oldRecord(k), fromOnes_.data(), context);
    dates.count(true);
    if (!(codes == after) || refusal.has_value() != again.has_value()) {
      trustworthy = false;
      break;
    }
    if (refusal) {
      outcome.refusal = std::move(refusal);
      break;
    }
    noteWritten(k);
    std::memcpy(chunk.newRecord(k), fromZeros_.data(), fromZeros_.size());
    ++outcome.converted;
  }
  return outcome;
}

void AheadConversion::noteWritten(std::size_t record) {
  auto written = [this](std::uint32_t at) { return fromZeros_[at] == fromOnes_[at]; };
  const Unwritten now = unwritten_.back();
  bool changed = false;
  for (std::size_t r = now.begin; r < now.end && !changed; ++r) {
    const ByteRun run = runs_[r];
    for (std::uint32_t at = run.offset; at < run.offset + run.length; ++at) {
      if (written(at)) {
        changed = true;
        break;
      }
    }
  }
  if (!changed) return;
  const std::size_t begin = runs_.size();
  for (std::size_t r = now.begin; r < now.end; ++r) {
    const ByteRun run = runs_[r];
    const std::uint32_t end = run.offset + run.length;
    std::uint32_t at = run.offset;
    while (at < end) {
      while (at < end && written(at)) ++at;
      const std::uint32_t from = at;
      while (at < end && !written(at)) ++at;
      if (at > from) runs_.push_back(ByteRun{from, at - from});
    }
  }
  const Unwritten next{record, begin, runs_.size()};
  if (now.record == record) {
    unwritten_.back() = next;  // the whole record, before the first record wrote anything
  } else {
    unwritten_.push_back(next);
  }
}

void AheadConversion::complete(RecordChunk& chunk, std::size_t records, std::span<const std::uint8_t> before) const {
  std::size_t u = 0;
  for (std::size_t k = 0; k < records; ++k) {
    while (u + 1 < unwritten_.size() && unwritten_[u + 1].record <= k) ++u;
    std::uint8_t* out = chunk.newRecord(k);
    for (std::size_t r = unwritten_[u].begin; r < unwritten_[u].end; ++r) {
      std::memcpy(out + runs_[r].offset, before.data() + runs_[r].offset, runs_[r].length);
    }
  }
}

}  // namespace quorvex
