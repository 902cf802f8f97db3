#include "engine/pass_files.h"

#include "engine/commit.h"
#include "engine/run_look.h"
#include "toolkit/alerts.h"
#include "toolkit/fatal_stop.h"
#include "toolkit/output.h"

namespace quorvex {

PassFiles::PassFiles(Host& host, const DataFilePass& pass)
    : host_(host), pass_(pass), temporary_(std::make_unique<Replacement>(host.disk, pass.source, pass.temporary)) {}

PassFiles::~PassFiles() {
  try {
    if (source_ != kNotOpen) disk().close(source_);
  } catch (...) {
    // A test disk that has "crashed" refuses everything; the run is over anyway.
  }
}

std::string_view PassFiles::shown(const std::string& name) const {
  return pass_.form == PassForm::Player ? std::string_view("FILEX") : std::string_view(name);
}

void PassFiles::openSource() {
  if (disk().open(pass_.source, OpenMode::ReadWrite, source_) != 0) {
    if (!toldChangedSinceLooked(host_, pass_.source, pass_.source)) alertDeniedAccess(console(), shown(pass_.source));
    fail();
  }
}

void PassFiles::createTemporary() {
  if (temporary_->create() != 0) {
    alertNoCreate(console(), shown(pass_.temporary));
    fail();
    return;
  }
  closeTemporary();
  if (temporary_->open() != 0) {
    alertDeniedAccess(console(), shown(pass_.temporary));
    fail();
  }
  if (disk().seek(temporary_->handle(), 0) != 0) {
    alertNoSeek(console(), 1, shown(pass_.temporary));
    fail();
  }
}

std::uint64_t PassFiles::countRecords(std::size_t recordSize) {
  std::uint64_t bytes = 0;
  if (int error = disk().size(source_, bytes); error != 0) {
    if (pass_.form == PassForm::Player) fatalStop(error, "file size of " + pass_.source);
    alertNoFileSize(console(), shown(pass_.source));
    fail();
    return 0;
  }
  recordsEnd_ = bytes / recordSize * recordSize;
  return bytes / recordSize;
}

bool PassFiles::reserve(std::uint64_t bytes) {
  if (bytes == 0 || disk().reserve(temporary_->handle(), bytes) == 0) return true;
  alertNoWrite(console(), shown(pass_.temporary));
  return fail();
}

bool PassFiles::readChunk(RecordChunk& chunk) {
  std::size_t got = 0;
  return disk().read(source_, chunk.oldBytes(), got) == 0;
}

int PassFiles::readStart(std::span<std::uint8_t> into) {
  std::size_t got = 0;
  return disk().read(source_, into, got);
}

bool PassFiles::writeChunk(RecordChunk& chunk) {
  const std::span<const std::uint8_t> bytes = chunk.newBytes();
  if (disk().writeAt(temporary_->handle(), chunk.newOffset(), bytes) != 0 ||
      disk().startWriteback(temporary_->handle(), chunk.newOffset(), bytes.size()) != 0) {
    alertNoWrite(console(), shown(pass_.temporary));
    return fail();
  }
  dropConsumed(chunk.oldOffset() + chunk.oldBytes().size());
  return true;
}

bool PassFiles::writeStart(std::span<const std::uint8_t> record) {
  if (disk().writeAt(temporary_->handle(), 0, record) != 0 ||
      disk().startWriteback(temporary_->handle(), 0, record.size()) != 0) {
    alertNoWrite(console(), shown(pass_.temporary));
    return fail();
  }
  return true;
}

void PassFiles::flushTemporary() {
  if (!failed_ && disk().flush(temporary_->handle()) != 0) {
    alertNoWrite(console(), shown(pass_.temporary));
    fail();
  }
}

// The data file's cache is dropped in runs of this many bytes, from a multiple of it: the system keeps
// a large file's cache in blocks of up to this size, and a hint drops only the blocks that lie wholly
// in its range. A block left in the cache costs memory now, and time at the commit, when the replaced
// file's cache is emptied.
constexpr std::uint64_t kDropBytes = 2u << 20;

// Tells the disk that the data file's bytes up to `end` are done with, in whole runs from where the
// last such hint ended, and, once the last record is read, up to that record's end. The data file stays
// as it is on the disk, so a failed hint costs nothing but memory and is not looked at.
void PassFiles::dropConsumed(std::uint64_t end) {
  const std::uint64_t to = end >= recordsEnd_ ? end : end - end % kDropBytes;
  if (to <= droppedUpTo_) return;
  disk().dropCache(source_, droppedUpTo_, to - droppedUpTo_);
  droppedUpTo_ = to;
}

void PassFiles::failRead() {
  alertNoRead(console(), shown(pass_.source));
  fail();
}

void PassFiles::failReadDesigned(int error) {
  alertNoRead(console(), shown(pass_.source));
  // Only finding too few bytes is the designed case; any other failure is one.
  if (error != kReadPastEnd) fail();
}

void PassFiles::refuse(std::uint64_t record, const RangeViolation& refusal) {
  console().endOpenLine();
  writeLineColored(console(), Colour::LightRed, refusalLine(record, pass_.source, refusal));
  fail();
}

void PassFiles::closeSource() {
  const int error = disk().close(source_);
  source_ = kNotOpen;
  if (error != 0) {
    alertNoClose(console(), shown(pass_.source));
    fail();
  }
}

void PassFiles::closeTemporary() {
  if (temporary_->close() != 0) {
    alertNoClose(console(), shown(pass_.temporary));
    fail();
  }
}

PassOutcome PassFiles::finish() {
  closeSource();
  closeTemporary();
  if (failed_) return leaveUnchanged();
  return replaceSource();
}

std::unique_ptr<Replacement> PassFiles::finishPrepared() {
  closeSource();
  closeTemporary();
  if (failed_) {
    leaveUnchanged();
    return nullptr;
  }
  writeLineColored(console(), Colour::White, " DONE.");
  return std::move(temporary_);
}

PassOutcome PassFiles::replaceSource() {
  const bool erasable = temporary_->erasable();
  if (!erasable) alertNoDelete(console(), shown(pass_.source));
  if (const int error = temporary_->replace(erasable); error != 0) {
    alertNoRename(console(), pass_.temporary, pass_.source);
    // A rename that took place without being made durable left the file replaced: the alert stands,
    // and the run does not end as if all went well.
    return error == kNotMadeDurable ? PassOutcome::ReplacedAfterAlert : leaveUnchanged();
  }
  writeLineColored(console(), Colour::White, " DONE.");
  // The file is replaced, but the delete alert was shown: the run must not end as if all went well.
  return erasable ? PassOutcome::Replaced : PassOutcome::ReplacedAfterAlert;
}

PassOutcome PassFiles::leaveUnchanged() {
  // The erase of the temporary file is not alerted: the pass has told its failure already, and a
  // temporary file that stays is removed by the next run.
  temporary_->discard();
  console().endOpenLine();
  writeColored(console(), Colour::LightCyan, pass_.source);
  writeLineColored(console(), Colour::LightRed, " left unchanged.");
  return PassOutcome::LeftUnchanged;
}

}  // namespace quorvex
