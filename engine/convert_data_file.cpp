#include "engine/convert_data_file.h"

#include <algorithm>
#include <stdexcept>

#include "engine/pass_files.h"
#include "engine/pass_forms.h"

namespace quorvex {

namespace {

// A chunk's old and new records each stay under this, so that the two chunks a pass has in hand
// keep its memory small whatever the record size.
constexpr std::size_t kMostBytesPerCall = 2u << 20;

// A file is cut into this many chunks at least, so that a small one is read, converted and written
// in chunks like a large one: the hand-over from chunk to chunk and between the pass's two threads
// then show in the fault and crash loops over small installations too.
constexpr std::uint64_t kLeastChunks = 4;

// Whole records per chunk: a quarter of the file, but no more than the run's setting nor than one
// call can move.
std::size_t recordsPerChunk(const DataFilePass& pass, std::uint64_t records) {
  const RecordConversion& conversion = *pass.conversion;
  const std::size_t most =
      std::max<std::size_t>(1, std::min(pass.settings.recordsPerChunk,
                                        (kMostBytesPerCall - 1) / std::max(conversion.oldSize, conversion.newSize)));
  const std::uint64_t quarter = (records + kLeastChunks - 1) / kLeastChunks;
  return static_cast<std::size_t>(std::clamp<std::uint64_t>(quarter, 1, most));
}

void convertRecords(PassFiles& files, const DataFilePass& pass, Carried& carried, std::uint64_t records) {
  // Without a temporary file there is nowhere to write; that failure has been told.
  if (!files.hasTemporary()) return;
  const RecordConversion& conversion = *pass.conversion;
  const bool oneRecord = records == 0 && pass.written == RecordsWritten::One;
  if (files.reserve((oneRecord ? 1 : records) * conversion.newSize)) {
    if (oneRecord) {
      convertOneRecord(files, carried);
    } else if (records > 0 && pass.settings.partnerThread) {
      convertAlongside(files, carried, records, recordsPerChunk(pass, records));
    } else if (records > 0) {
      convertInTurn(files, carried, records, recordsPerChunk(pass, records));
    }
  }
  files.flushTemporary();
}

}  // namespace

namespace {

// Converts the file's records into its temporary file, and leaves the carried record and codes as
// the records converted left them; `end` then ends the pass.
template <typename End>
auto runPass(Host& host, const DataFilePass& pass, End&& end) {
  if (pass.conversion == nullptr || pass.conversion->oldSize == 0 || pass.carried.size() != pass.conversion->newSize) {
    throw std::logic_error("the record conversion of " + pass.source + " does not fit the run's carried record");
  }
  ClockDates ownDates(host.clock);
  Carried carried{*pass.conversion, std::vector<std::uint8_t>(pass.carried.begin(), pass.carried.end()),
                  pass.codes != nullptr ? *pass.codes : RandomGenerator(),
                  pass.dates != nullptr ? *pass.dates : ownDates};
  PassFiles files(host, pass);
  files.openSource();
  files.createTemporary();
  const std::uint64_t records = files.countRecords(pass.conversion->oldSize);
  convertRecords(files, pass, carried, records);
  // The next file of the run goes on from the output record and codes this one left.
  std::copy(carried.last.begin(), carried.last.end(), pass.carried.begin());
  if (pass.codes != nullptr) *pass.codes = carried.codes;
  return end(files);
}

}  // namespace

PassOutcome convertDataFile(Host& host, const DataFilePass& pass) {
  return runPass(host, pass, [](PassFiles& files) { return files.finish(); });
}

std::unique_ptr<Replacement> prepareDataFile(Host& host, const DataFilePass& pass) {
  return runPass(host, pass, [](PassFiles& files) { return files.finishPrepared(); });
}

}  // namespace quorvex
