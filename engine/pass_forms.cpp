#include "engine/pass_forms.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "engine/conversion_thread.h"

namespace quorvex {

namespace {

// The clock's readings for the records of a chunk, in record order. The readings taken to check a
// chunk that the conversion thread converted on a presumed date are handed out again, in the same
// order, should the chunk have to be converted anew; so the clock is read exactly once for each date
// a record takes, whichever way the chunk is converted.
class RecordOrderDates final : public DateSource {
 public:
  explicit RecordOrderDates(ClockDates& dates) : dates_(dates) {}

  // Reads the clock for the next date; gives whether it shows the presumed one.
  bool check(std::string_view presumed) {
    const std::string_view text = dates_.today();
    if (text == presumed) {
      ++matched_;
      return true;
    }
    presumed_ = presumed;
    mismatch_ = std::string(text);
    return false;
  }

  std::string_view today() override {
    if (given_ < matched_) {
      ++given_;
      return presumed_;
    }
    if (mismatch_) {
      text_ = *std::exchange(mismatch_, std::nullopt);
      return text_;
    }
    return dates_.today();
  }

 private:
  ClockDates& dates_;
  std::uint64_t matched_ = 0;
  std::uint64_t given_ = 0;
  std::string_view presumed_;
  std::optional<std::string> mismatch_;
  std::string text_;
};

// Converts the chunk's records in order, from the output record that the records before it left.
ChunkOutcome convertChunkInOrder(Carried& carried, RecordChunk& chunk, DateSource& dates) {
  ConversionContext context{carried.codes, dates};
  const ChunkOutcome outcome = convertInOrder(carried.conversion, chunk, carried.last, context);
  keepLastConverted(chunk, outcome, carried.last);
  return outcome;
}

bool datesHold(std::uint64_t requests, std::string_view presumed, RecordOrderDates& dates) {
  for (std::uint64_t k = 0; k < requests; ++k) {
    if (!dates.check(presumed)) return false;
  }
  return true;
}

// A chunk that the conversion thread converted stands when it was converted from the output record and
// the codes that the records in front of it left, and the date it presumed is the one the clock shows
// for each of its records, read now in record order; otherwise it is converted anew, in order, with
// those readings, and `again` tells so.
ChunkOutcome finishAlongside(Carried& carried, ChunkJob& job, bool& again) {
  RecordOrderDates dates(carried.dates);
  again = job.before != carried.last || job.codes != carried.codes ||
          !datesHold(job.dateRequests, job.presumedDate, dates);
  if (!again) {
    carried.codes = job.codesAfter;
    keepLastConverted(job.records, job.outcome, carried.last);
    return job.outcome;
  }
  return convertChunkInOrder(carried, job.records, dates);
}

}  // namespace

void convertInTurn(PassFiles& files, Carried& carried, std::uint64_t records, std::size_t perChunk) {
  RecordChunk chunk(carried.conversion.oldSize, carried.conversion.newSize, perChunk);
  for (std::uint64_t first = 0; first < records; first += perChunk) {
    chunk.place(first, static_cast<std::size_t>(std::min<std::uint64_t>(perChunk, records - first)));
    if (!files.readChunk(chunk)) return files.failRead();
    const ChunkOutcome outcome = convertChunkInOrder(carried, chunk, carried.dates);
    if (outcome.refusal) return files.refuse(first + outcome.converted + 1, *outcome.refusal);
    if (!files.writeChunk(chunk)) return;
  }
}

void convertAlongside(PassFiles& files, Carried& carried, std::uint64_t records, std::size_t perChunk) {
  const std::uint64_t chunks = (records + perChunk - 1) / perChunk;
  // One chunk is written while the thread converts the two after it, or has them done: it is handed
  // each chunk as soon as it is read, two chunks before its turn, so that it has the time of two
  // chunks' reads and writes to wake and convert it.
  constexpr std::size_t kChunksInHand = 3;
  std::vector<std::unique_ptr<ChunkJob>> jobs;
  for (std::size_t k = 0; k < std::min<std::uint64_t>(kChunksInHand, chunks); ++k) {
    jobs.push_back(std::make_unique<ChunkJob>(carried.conversion, perChunk));
  }
  std::optional<ConversionThread> thread;
  try {
    thread.emplace(carried.conversion, carried.last, carried.codes);
  } catch (const std::system_error&) {
    // A system that cannot start a thread gets the conversion in this one.
    jobs.clear();
    return convertInTurn(files, carried, records, perChunk);
  }
  auto job = [&](std::uint64_t chunk) -> ChunkJob& { return *jobs[chunk % jobs.size()]; };
  auto handOver = [&](std::uint64_t chunk) {
    ChunkJob& next = job(chunk);
    next.presumedDate = carried.dates.latest().value_or("");
    thread->queue(next);
  };
  std::uint64_t read = 0;               // the chunks read so far
  std::optional<std::uint64_t> unread;  // the chunk whose read failed
  auto readNext = [&] {
    if (read == chunks || unread) return;
    RecordChunk& chunk = job(read).records;
    chunk.place(read * perChunk, static_cast<std::size_t>(std::min<std::uint64_t>(perChunk, records - read * perChunk)));
    if (files.readChunk(chunk)) {
      handOver(read++);
    } else {
      unread = read;
    }
  };
  for (std::size_t k = 0; k + 1 < kChunksInHand; ++k) readNext();
  for (std::uint64_t k = 0; k < chunks; ++k) {
    if (unread == k) return files.failRead();
    ChunkJob& taken = job(k);
    thread->wait(taken);
    bool again = false;
    const ChunkOutcome outcome = finishAlongside(carried, taken, again);
    if (outcome.refusal) return files.refuse(taken.records.first() + outcome.converted + 1, *outcome.refusal);
    if (again) {
      // The chunks the thread has converted behind this one came from what it left before: they are
      // converted again from what it left now, on the date the clock showed last.
      thread->restart(carried.last, carried.codes);
      for (std::uint64_t later = k + 1; later < read; ++later) handOver(later);
    }
    if (!files.writeChunk(taken.records)) return;
    readNext();
  }
}

void convertOneRecord(PassFiles& files, Carried& carried) {
  std::vector<std::uint8_t> in(carried.conversion.oldSize, 0);
  if (int error = files.readStart(in); error != 0) files.failReadDesigned(error);
  ConversionContext context{carried.codes, carried.dates};
  if (auto refusal = carried.conversion.convert(in.data(), carried.last.data(), context)) {
    return files.refuse(1, *refusal);
  }
  files.writeStart(carried.last);
}

}  // namespace quorvex
