// The files of one data file's pass: the data file it reads and the temporary file it writes, each
// step on them with the alert of its failure, and the end of the pass, which replaces the data file or
// leaves it exactly as it was. Every step that fails writes its alert and marks the pass as failed; a
// failed pass still closes both files, and erases the temporary file, so that no part of a conversion
// stays behind to fill the disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/convert_data_file.h"
#include "engine/record_chunk.h"
#include "records/record_checks.h"
#include "toolkit/replacement.h"

namespace quorvex {

class PassFiles {
 public:
  PassFiles(Host& host, const DataFilePass& pass);
  PassFiles(const PassFiles&) = delete;
  PassFiles& operator=(const PassFiles&) = delete;
  // A fatal stop leaves the pass with its files open and its temporary file made: they are closed and
  // erased on the way out, unchecked, since the run is ending with the failure that stopped it.
  ~PassFiles();

  Console& console() { return host_.console; }

  // Opens the data file for reading and writing (a read-only one fails here).
  void openSource();
  // Creates the temporary file, closes it and opens it again, so that it is known to open before any
  // record is written. A create that fails leaves no temporary file of the pass's own, and nothing of
  // another is opened in its place.
  void createTemporary();
  bool hasTemporary() const { return temporary_->handle() != kNotOpen; }
  // The number of whole records of `recordSize` in the data file. The player form stops the run when
  // the size cannot be taken; the section form counts 0 records.
  std::uint64_t countRecords(std::size_t recordSize);

  // Reserves the whole temporary file: a disk without room for it fails before a record is written.
  bool reserve(std::uint64_t bytes);
  // Reads the chunk's old records where they lie in the data file; a failure is not told here, but at
  // the chunk's turn.
  bool readChunk(RecordChunk& chunk);
  // Reads from the data file's start; gives the error.
  int readStart(std::span<std::uint8_t> into);
  // Writes the chunk's new records at their place and starts their writeback; the old records they
  // came from are read for the last time.
  bool writeChunk(RecordChunk& chunk);
  // Writes one record at the temporary file's start.
  bool writeStart(std::span<const std::uint8_t> record);
  // The temporary file's bytes handed to the disk in full.
  void flushTemporary();

  void failRead();
  void failReadDesigned(int error);
  void refuse(std::uint64_t record, const RangeViolation& refusal);
  bool failed() const { return failed_; }

  // Closes both files, then replaces the data file or, after any failure, erases the temporary file
  // and says that the data file is left unchanged.
  PassOutcome finish();
  // Closes both files and, when nothing failed, ends the progress line and hands over the temporary
  // file, whole and durable, for the run's commit to put in place; after a failure, erases it and
  // says that the data file is left unchanged, and hands over nothing.
  std::unique_ptr<Replacement> finishPrepared();

 private:
  Disk& disk() { return host_.disk; }
  // The name an alert shows: the player form hides both names behind "FILEX".
  std::string_view shown(const std::string& name) const;
  void closeSource();
  void closeTemporary();
  void dropConsumed(std::uint64_t end);
  PassOutcome replaceSource();
  PassOutcome leaveUnchanged();
  bool fail() {
    failed_ = true;
    return false;
  }

  Host& host_;
  const DataFilePass& pass_;
  std::unique_ptr<Replacement> temporary_;
  FileHandle source_ = kNotOpen;
  std::uint64_t recordsEnd_ = 0;  // where the data file's last whole record ends
  std::uint64_t droppedUpTo_ = 0;
  bool failed_ = false;
};

}  // namespace quorvex
