#include "engine/convert_data_file.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/conversion_workers.h"
#include "engine/record_chunk.h"
#include "toolkit/alerts.h"
#include "toolkit/fatal_stop.h"
#include "toolkit/output.h"

namespace quorvex {

namespace {

// Every write call stays under this: larger ones make the page cache take huge pages, which are far
// slower to fill the first time on some machines.
constexpr std::size_t kMostBytesPerCall = 2u << 20;

// A file is cut into this many chunks at least, so that a small one is read, converted and written
// in chunks like a large one: the hand-over from chunk to chunk and the conversion ahead of turn then
// show in the fault and crash loops over small installations too.
constexpr std::uint64_t kLeastChunks = 4;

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

// The pass over one data file. Each step that fails writes its alert and marks the pass as failed; a
// failed pass still closes both files, leaves the data file exactly as it was and erases the
// temporary file, so that no part of a conversion stays behind to fill the disk.
class DataFilePassRun {
 public:
  DataFilePassRun(Host& host, const DataFilePass& pass)
      : host_(host),
        pass_(pass),
        kind_(pass.chunked.kind),
        oldSize_(kind_ ? kind_->oldSize : pass.input.size()),
        newSize_(kind_ ? kind_->newSize : pass.output.size()),
        ownDates_(host.clock),
        dates_(pass.chunked.dates ? *pass.chunked.dates : ownDates_),
        codes_(pass.chunked.codes ? *pass.chunked.codes : RandomGenerator()),
        last_(pass.output.begin(), pass.output.end()) {
    if (oldSize_ != pass.input.size() || newSize_ != pass.output.size() || oldSize_ == 0 || newSize_ == 0) {
      throw std::logic_error("the record conversion of " + pass.source + " does not fit the run's buffers");
    }
  }
  DataFilePassRun(const DataFilePassRun&) = delete;
  DataFilePassRun& operator=(const DataFilePassRun&) = delete;

  // A fatal stop leaves the pass with its files open and its temporary file made: they are closed
  // and erased on the way out. None of that is checked, since the run is ending with the failure
  // that stopped it.
  ~DataFilePassRun() {
    try {
      for (FileHandle handle : {source_, temporary_}) {
        if (handle != kNotOpen) disk().close(handle);
      }
      if (temporaryMade_) disk().erase(pass_.temporary);
    } catch (...) {
      // A test disk that has "crashed" refuses everything; the run is over anyway.
    }
  }

  PassOutcome run() {
    openSource();
    createTemporary();
    std::uint64_t records = countRecords();
    convertRecords(records);
    closeFile(source_, pass_.source);
    closeFile(temporary_, pass_.temporary);
    if (failed_) return leaveUnchanged();
    return replaceSource();
  }

 private:
  Console& console() { return host_.console; }
  Disk& disk() { return host_.disk; }

  // The name an alert shows: the player form hides both names behind "FILEX".
  std::string_view shown(const std::string& name) const {
    return pass_.form == PassForm::Player ? std::string_view("FILEX") : std::string_view(name);
  }

  void openSource() {
    if (disk().open(pass_.source, OpenMode::ReadWrite, source_) != 0) {
      alertDeniedAccess(console(), shown(pass_.source));
      fail();
    }
  }

  // The temporary file is created, closed and opened again, so that it is known to open before any
  // record is written. A create that fails leaves no temporary file of the pass's own, and nothing
  // of another is opened in its place.
  void createTemporary() {
    if (disk().create(pass_.temporary, pass_.source, temporary_) != 0) {
      alertNoCreate(console(), shown(pass_.temporary));
      fail();
      return;
    }
    temporaryMade_ = true;
    closeFile(temporary_, pass_.temporary);
    if (disk().open(pass_.temporary, OpenMode::ReadWrite, temporary_) != 0) {
      alertDeniedAccess(console(), shown(pass_.temporary));
      fail();
    }
    if (disk().seek(temporary_, 0) != 0) {
      alertNoSeek(console(), 1, shown(pass_.temporary));
      fail();
    }
  }

  std::uint64_t countRecords() {
    std::uint64_t bytes = 0;
    if (int error = disk().size(source_, bytes); error != 0) {
      if (pass_.form == PassForm::Player) fatalStop(error, "file size of " + pass_.source);
      alertNoFileSize(console(), shown(pass_.source));
      fail();
      return 0;
    }
    return bytes / oldSize_;
  }

  void convertRecords(std::uint64_t records) {
    // Without a temporary file there is nowhere to write; that failure has been told.
    if (temporary_ == kNotOpen) return;
    // The King file always gets its one record, converted from what the read of an empty or short
    // file left in the buffer; that read's alert is part of the design and fails nothing.
    const bool designedRead = records == 0 && pass_.atLeastOneRecord;
    if (reserveRoom(designedRead ? 1 : records)) {
      if (designedRead) {
        convertDesignedRecord();
      } else if (records > 0 && kind_ != nullptr && pass_.chunked.threads > 1) {
        convertAhead(records);
      } else if (records > 0) {
        convertInTurn(records);
      }
    }
    // The next file of the run goes on from the output record and codes this one left.
    if (kind_ != nullptr) {
      std::copy(last_.begin(), last_.end(), pass_.output.begin());
      if (pass_.chunked.codes != nullptr) *pass_.chunked.codes = codes_;
    }
    if (!failed_ && disk().flush(temporary_) != 0) {
      alertNoWrite(console(), shown(pass_.temporary));
      fail();
    }
  }

  // The whole temporary file is reserved first: a disk without room for it fails before a record
  // is written, and the file system can lay it out in one piece.
  bool reserveRoom(std::uint64_t records) {
    if (records == 0 || disk().reserve(temporary_, records * newSize_) == 0) return true;
    alertNoWrite(console(), shown(pass_.temporary));
    return fail();
  }

  // The pass's own thread reads each chunk, converts it and writes it, one chunk after the other.
  void convertInTurn(std::uint64_t records) {
    const std::size_t perChunk = recordsPerChunk(records);
    RecordChunk chunk(oldSize_, newSize_, perChunk);
    for (std::uint64_t first = 0; first < records; first += perChunk) {
      chunk.place(first, static_cast<std::size_t>(std::min<std::uint64_t>(perChunk, records - first)));
      if (!readChunk(chunk)) return failRead();
      const ChunkOutcome outcome = convertChunkInOrder(chunk, dates_);
      if (outcome.refusal) return refuse(first + outcome.converted + 1, *outcome.refusal);
      if (!writeChunk(chunk)) return;
    }
  }

  // Worker threads convert the chunks ahead of their turn while this thread reads them, a few ahead,
  // and then takes each in file order: it checks what the worker presumed (the codes at the chunk's
  // first record, the date) against the records before it and the clock, converts the chunk anew in
  // order where that did not hold, and writes it. The order of the disk operations depends on the
  // file alone; a failure met ahead of its turn (a read) is told only when its turn comes, so that the
  // first failure in file order is the one told.
  void convertAhead(std::uint64_t records) {
    const std::size_t perChunk = recordsPerChunk(records);
    const std::uint64_t chunks = (records + perChunk - 1) / perChunk;
    const unsigned threads = static_cast<unsigned>(std::min<std::uint64_t>(pass_.chunked.threads, chunks));
    const std::size_t inFlight = static_cast<std::size_t>(std::min<std::uint64_t>(threads + 1u, chunks));
    std::vector<std::unique_ptr<ChunkJob>> jobs;
    for (std::size_t k = 0; k < inFlight; ++k) jobs.push_back(std::make_unique<ChunkJob>(*kind_, perChunk));
    std::optional<ConversionWorkers> workers;
    try {
      workers.emplace(*kind_, threads);
    } catch (const std::system_error&) {
      // A system that cannot start a thread gets the conversion in this one.
      jobs.clear();
      return convertInTurn(records);
    }

    RandomGenerator startCodes = codes_;  // the codes at the first record of the next chunk read
    std::uint64_t started = 0;
    std::optional<std::uint64_t> unread;  // the chunk whose read failed
    auto startNext = [&] {
      ChunkJob& job = *jobs[started % inFlight];
      const std::uint64_t first = started * perChunk;
      job.records.place(first, static_cast<std::size_t>(std::min<std::uint64_t>(perChunk, records - first)));
      if (!readChunk(job.records)) {
        unread = started;
        return false;
      }
      job.codes = startCodes;
      startCodes.skip(kind_->drawsPerRecord * job.records.count());
      job.presumedDate = dates_.latest().value_or("");
      workers->start(job);
      if (started == 0) workers->handOver(job, last_);
      ++started;
      return true;
    };
    while (started < inFlight && startNext()) {
    }
    for (std::uint64_t k = 0; k < chunks; ++k) {
      if (unread == k) return failRead();
      ChunkJob& job = *jobs[k % inFlight];
      workers->wait(job);
      const ChunkOutcome outcome = finishAhead(job);
      if (k + 1 < started) workers->handOver(*jobs[(k + 1) % inFlight], last_);
      if (outcome.refusal) return refuse(job.records.first() + outcome.converted + 1, *outcome.refusal);
      if (!writeChunk(job.records)) return;
      if (started < chunks && !unread) startNext();
    }
  }

  // A chunk converted ahead stands when its worker could trust its conversion, started from the
  // codes that the records before it really left, and presumed the date that the clock shows for
  // each of its records, read now in record order. Otherwise it is converted anew, in order.
  ChunkOutcome finishAhead(ChunkJob& job) {
    RecordOrderDates dates(dates_);
    if (job.trustworthy && job.codes == codes_ && datesHold(job, dates)) {
      codes_ = job.codesAfter;
      keepLast(job.records, job.outcome);
      return job.outcome;
    }
    return convertChunkInOrder(job.records, dates);
  }

  static bool datesHold(const ChunkJob& job, RecordOrderDates& dates) {
    for (std::uint64_t k = 0; k < job.dateRequests; ++k) {
      if (!dates.check(job.presumedDate)) return false;
    }
    return true;
  }

  // Converts the chunk's records in order, from the output record that the records before it left.
  ChunkOutcome convertChunkInOrder(RecordChunk& chunk, DateSource& dates) {
    if (kind_ != nullptr) {
      ConversionContext context{codes_, dates};
      const ChunkOutcome outcome = convertInOrder(*kind_, chunk, last_, context);
      keepLast(chunk, outcome);
      return outcome;
    }
    // A conversion bound to the run's buffers takes each record through them.
    ChunkOutcome outcome;
    for (std::size_t k = 0; k < chunk.count(); ++k) {
      std::memcpy(pass_.input.data(), chunk.oldRecord(k), oldSize_);
      outcome.refusal = pass_.convert();
      if (outcome.refusal) break;
      std::memcpy(chunk.newRecord(k), pass_.output.data(), newSize_);
      ++outcome.converted;
    }
    return outcome;
  }

  void keepLast(RecordChunk& chunk, const ChunkOutcome& outcome) {
    if (outcome.converted == 0) return;
    const std::uint8_t* record = chunk.newRecord(outcome.converted - 1);
    std::copy(record, record + newSize_, last_.begin());
  }

  // The King's one record from an empty or short file.
  void convertDesignedRecord() {
    std::size_t got = 0;
    if (int error = disk().read(source_, pass_.input, got); error != 0) {
      alertNoRead(console(), shown(pass_.source));
      // Only finding too few bytes is the designed case; any other failure is one.
      if (error != kReadPastEnd) fail();
    }
    std::optional<RangeViolation> refusal;
    std::span<const std::uint8_t> record = pass_.output;
    if (kind_ != nullptr) {
      ConversionContext context{codes_, dates_};
      refusal = kind_->convert(pass_.input.data(), last_.data(), context);
      record = last_;
    } else {
      refusal = pass_.convert();
    }
    if (refusal) return refuse(1, *refusal);
    if (disk().writeAt(temporary_, 0, record) != 0 || disk().startWriteback(temporary_, 0, record.size()) != 0) {
      alertNoWrite(console(), shown(pass_.temporary));
      fail();
    }
  }

  // Whole records per chunk: a quarter of the file, but no more than the pass's setting nor than
  // one call can move.
  std::size_t recordsPerChunk(std::uint64_t records) const {
    const std::size_t most = std::max<std::size_t>(
        1, std::min(pass_.chunked.recordsPerChunk, (kMostBytesPerCall - 1) / std::max(oldSize_, newSize_)));
    const std::uint64_t quarter = (records + kLeastChunks - 1) / kLeastChunks;
    return static_cast<std::size_t>(std::clamp<std::uint64_t>(quarter, 1, most));
  }

  bool readChunk(RecordChunk& chunk) {
    std::size_t got = 0;
    return disk().read(source_, chunk.oldBytes(), got) == 0;
  }

  void failRead() {
    alertNoRead(console(), shown(pass_.source));
    fail();
  }

  // Writes the chunk at its place in the temporary file and starts its writeback, so that the close
  // at the end has little left to wait for; the old records it came from are read for the last time.
  bool writeChunk(RecordChunk& chunk) {
    const std::span<const std::uint8_t> bytes = chunk.newBytes();
    if (disk().writeAt(temporary_, chunk.newOffset(), bytes) != 0 ||
        disk().startWriteback(temporary_, chunk.newOffset(), bytes.size()) != 0) {
      alertNoWrite(console(), shown(pass_.temporary));
      return fail();
    }
    dropConsumed(chunk.oldOffset() + chunk.oldBytes().size());
    return true;
  }

  // Tells the disk that the data file's bytes up to `end` are done with, from the page where the
  // last such hint ended. The data file stays as it is on the disk, so a failed hint costs nothing
  // but memory and is not looked at.
  void dropConsumed(std::uint64_t end) {
    const std::uint64_t from = droppedUpTo_ - droppedUpTo_ % kPageBytes;
    disk().dropCache(source_, from, end - from);
    droppedUpTo_ = end;
  }

  void refuse(std::uint64_t record, const RangeViolation& refusal) {
    console().endOpenLine();
    writeLineColored(console(), Colour::LightRed, refusalLine(record, pass_.source, refusal));
    fail();
  }

  void closeFile(FileHandle& handle, const std::string& name) {
    int error = disk().close(handle);
    handle = kNotOpen;
    if (error != 0) {
      alertNoClose(console(), shown(name));
      fail();
    }
  }

  // The data file is never erased on its own: once it is known to be erasable, the complete temporary
  // file takes its name in one atomic rename, so the name never points at nothing or at a part.
  PassOutcome replaceSource() {
    bool erasable = disk().checkErasable(pass_.source) == 0;
    if (!erasable) alertNoDelete(console(), shown(pass_.source));
    if (disk().rename(pass_.temporary, pass_.source, erasable) != 0) {
      alertNoRename(console(), pass_.temporary, pass_.source);
      return leaveUnchanged();
    }
    temporaryMade_ = false;
    writeLineColored(console(), Colour::White, " DONE.");
    // The file is replaced, but the delete alert was shown: the run must not end as if all went well.
    return erasable ? PassOutcome::Replaced : PassOutcome::ReplacedAfterAlert;
  }

  PassOutcome leaveUnchanged() {
    // The erase of the temporary file is not alerted: the pass has told its failure already, and a
    // temporary file that stays is removed by the next run.
    if (temporaryMade_ && disk().erase(pass_.temporary) == 0) temporaryMade_ = false;
    console().endOpenLine();
    writeColored(console(), Colour::LightCyan, pass_.source);
    writeLineColored(console(), Colour::LightRed, " left unchanged.");
    return PassOutcome::LeftUnchanged;
  }

  bool fail() {
    failed_ = true;
    return false;
  }

  Host& host_;
  const DataFilePass& pass_;
  const RecordKind* kind_;
  std::size_t oldSize_;
  std::size_t newSize_;
  ClockDates ownDates_;
  ClockDates& dates_;
  RandomGenerator codes_;  // the codes as the records converted so far left them
  std::vector<std::uint8_t> last_;  // the output record as the records converted so far left it
  std::uint64_t droppedUpTo_ = 0;
  FileHandle source_ = kNotOpen;
  FileHandle temporary_ = kNotOpen;
  bool temporaryMade_ = false;  // the temporary file is there and has not taken the data file's name
  bool failed_ = false;
};

}  // namespace

std::string refusalLine(std::uint64_t record, std::string_view name, const RangeViolation& refusal) {
  return "Record " + std::to_string(record) + " of " + std::string(name) + " holds " + std::to_string(refusal.value) +
         " in " + refusal.field + ", outside " + std::to_string(refusal.range.min) + ".." +
         std::to_string(refusal.range.max) + ".";
}

PassOutcome convertDataFile(Host& host, const DataFilePass& pass) { return DataFilePassRun(host, pass).run(); }

}  // namespace quorvex
