#include "engine/convert_data_file.h"

#include <cstring>

#include "toolkit/alerts.h"
#include "toolkit/fatal_stop.h"
#include "toolkit/output.h"

namespace quorvex {

namespace {

// The pass over one data file. Each step that fails writes its alert and marks the pass as failed; a
// failed pass still closes both files, leaves the data file exactly as it was and erases the
// temporary file, so that no part of a conversion stays behind to fill the disk.
class DataFilePassRun {
 public:
  DataFilePassRun(Host& host, const DataFilePass& pass) : host_(host), pass_(pass) {}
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
    return bytes / pass_.input.size();
  }

  void convertRecords(std::uint64_t records) {
    // Without a temporary file there is nowhere to write; that failure has been told.
    if (temporary_ == kNotOpen) return;
    for (std::uint64_t record = 1; record <= records; ++record) {
      if (!readRecord()) return;
      if (!convertRecord(record)) return;
      if (!writeRecord()) return;
    }
    // The King file always gets its one record, converted from what the read of an empty or short file
    // left in the buffer; that read's alert is part of the design and fails nothing.
    if (records == 0 && pass_.atLeastOneRecord) {
      std::size_t got = 0;
      if (int error = disk().read(source_, pass_.input, got); error != 0) {
        alertNoRead(console(), shown(pass_.source));
        // Only finding too few bytes is the designed case; any other failure is one.
        if (error != kReadPastEnd) fail();
      }
      if (convertRecord(1)) writeRecord();
    }
    if (!failed_ && disk().flush(temporary_) != 0) {
      alertNoWrite(console(), shown(pass_.temporary));
      fail();
    }
  }

  bool readRecord() {
    std::size_t got = 0;
    if (disk().read(source_, pass_.input, got) == 0) return true;
    alertNoRead(console(), shown(pass_.source));
    return fail();
  }

  bool convertRecord(std::uint64_t record) {
    auto refusal = pass_.convert();
    if (!refusal) return true;
    console().endOpenLine();
    writeLineColored(console(), Colour::LightRed, refusalLine(record, pass_.source, *refusal));
    return fail();
  }

  bool writeRecord() {
    if (disk().write(temporary_, pass_.output) == 0) return true;
    alertNoWrite(console(), shown(pass_.temporary));
    return fail();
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
