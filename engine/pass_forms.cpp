#include "engine/pass_forms.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "engine/conversion_workers.h"

namespace quorvex {

namespace {

// The clock's readings for the records of a chunk, in record order. The readings taken to check a
// chunk that was converted ahead on a presumed date are handed out again, in the same order, should
// the chunk have to be converted anew; so the clock is read exactly once for each date a record takes,
// whichever way the chunk is converted.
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

void keepLast(Carried& carried, RecordChunk& chunk, const ChunkOutcome& outcome) {
  if (outcome.converted == 0) return;
  const std::uint8_t* record = chunk.newRecord(outcome.converted - 1);
  std::copy(record, record + chunk.newSize(), carried.last.begin());
}

// Converts the chunk's records in order, from the output record that the records before it left.
ChunkOutcome convertChunkInOrder(Carried& carried, RecordChunk& chunk, DateSource& dates) {
  ConversionContext context{carried.codes, dates};
  const ChunkOutcome outcome = convertInOrder(carried.conversion, chunk, carried.last, context);
  keepLast(carried, chunk, outcome);
  return outcome;
}

bool datesHold(const ChunkJob& job, RecordOrderDates& dates) {
  for (std::uint64_t k = 0; k < job.dateRequests; ++k) {
    if (!dates.check(job.presumedDate)) return false;
  }
  return true;
}

// A chunk converted ahead stands when its worker could trust its conversion, started from the codes
// that the records before it really left, and presumed the date that the clock shows for each of its
// records, read now in record order. Otherwise it is converted anew, in order.
ChunkOutcome finishAhead(Carried& carried, ChunkJob& job) {
  RecordOrderDates dates(carried.dates);
  if (job.trustworthy && job.codes == carried.codes && datesHold(job, dates)) {
    carried.codes = job.codesAfter;
    keepLast(carried, job.records, job.outcome);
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

void convertAhead(PassFiles& files, Carried& carried, std::uint64_t records, std::size_t perChunk,
                  unsigned threadsWanted) {
  const RecordConversion& conversion = carried.conversion;
  const std::uint64_t chunks = (records + perChunk - 1) / perChunk;
  const unsigned threads = static_cast<unsigned>(std::min<std::uint64_t>(threadsWanted, chunks));
  const std::size_t inFlight = static_cast<std::size_t>(std::min<std::uint64_t>(threads + 1u, chunks));
  std::vector<std::unique_ptr<ChunkJob>> jobs;
  for (std::size_t k = 0; k < inFlight; ++k) jobs.push_back(std::make_unique<ChunkJob>(conversion, perChunk));
  std::optional<ConversionWorkers> workers;
  try {
    workers.emplace(conversion, threads);
  } catch (const std::system_error&) {
    // A system that cannot start a thread gets the conversion in this one.
    jobs.clear();
    return convertInTurn(files, carried, records, perChunk);
  }

  RandomGenerator startCodes = carried.codes;  // the codes at the first record of the next chunk read
  std::uint64_t started = 0;
  std::optional<std::uint64_t> unread;  // the chunk whose read failed
  auto startNext = [&] {
    ChunkJob& job = *jobs[started % inFlight];
    const std::uint64_t first = started * perChunk;
    job.records.place(first, static_cast<std::size_t>(std::min<std::uint64_t>(perChunk, records - first)));
    if (!files.readChunk(job.records)) {
      unread = started;
      return false;
    }
    job.codes = startCodes;
    startCodes.skip(conversion.drawsPerRecord * job.records.count());
    job.presumedDate = carried.dates.latest().value_or("");
    workers->start(job);
    if (started == 0) workers->handOver(job, carried.last);
    ++started;
    return true;
  };
  while (started < inFlight && startNext()) {
  }
  for (std::uint64_t k = 0; k < chunks; ++k) {
    if (unread == k) return files.failRead();
    ChunkJob& job = *jobs[k % inFlight];
    workers->wait(job);
    const ChunkOutcome outcome = finishAhead(carried, job);
    if (k + 1 < started) workers->handOver(*jobs[(k + 1) % inFlight], carried.last);
    if (outcome.refusal) return files.refuse(job.records.first() + outcome.converted + 1, *outcome.refusal);
    if (!files.writeChunk(job.records)) return;
    if (started < chunks && !unread) startNext();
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
