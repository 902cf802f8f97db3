#include "engine/convert_data_file.h"

#include <cstring>

#include "toolkit/alerts.h"
#include "toolkit/fatal_stop.h"
#include "toolkit/output.h"

namespace quorvex {

namespace {

// The pass over one data file. Each step that fails writes its alert and marks the pass as failed; a
// failed pass still closes both files but leaves the data file exactly as it was.
class DataFilePassRun {
 public:
  DataFilePassRun(Host& host, const DataFilePass& pass) : host_(host), pass_(pass) {}
  DataFilePassRun(const DataFilePassRun&) = delete;
  DataFilePassRun& operator=(const DataFilePassRun&) = delete;

  // A fatal stop leaves the pass with its files open: they are closed on the way out. Those closes
  // are not checked, since the run is ending with the failure that stopped it.
  ~DataFilePassRun() {
    for (FileHandle handle : {source_, temporary_}) {
      if (handle == kNotOpen) continue;
      try {
        disk().close(handle);
      } catch (...) {
        // A test disk that has "crashed" refuses everything; the run is over anyway.
      }
    }
  }

  bool run() {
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

  // The temporary file is created, closed and opened again, so that a leftover of an earlier run is
  // replaced and the file is known to open before any record is written.
  void createTemporary() {
    if (disk().create(pass_.temporary, pass_.source, temporary_) != 0) {
      alertNoCreate(console(), shown(pass_.temporary));
      fail();
    }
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
    writeLineColored(console(), Colour::LightRed,
                     "Record " + std::to_string(record) + " of " + pass_.source + " holds " +
                         std::to_string(refusal->value) + " in " + refusal->field + ", outside " +
                         std::to_string(refusal->range.min) + ".." + std::to_string(refusal->range.max) + ".");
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
  bool replaceSource() {
    bool erasable = disk().checkErasable(pass_.source) == 0;
    if (!erasable) alertNoDelete(console(), shown(pass_.source));
    if (disk().rename(pass_.temporary, pass_.source, erasable) != 0) {
      alertNoRename(console(), pass_.temporary, pass_.source);
      return leaveUnchanged();
    }
    writeLineColored(console(), Colour::White, " DONE.");
    // The file is replaced, but the delete alert was shown: the run must not end as if all went well.
    return erasable;
  }

  bool leaveUnchanged() {
    console().endOpenLine();
    writeColored(console(), Colour::LightCyan, pass_.source);
    writeLineColored(console(), Colour::LightRed, " left unchanged.");
    return false;
  }

  bool fail() {
    failed_ = true;
    return false;
  }

  Host& host_;
  const DataFilePass& pass_;
  FileHandle source_ = kNotOpen;
  FileHandle temporary_ = kNotOpen;
  bool failed_ = false;
};

}  // namespace

bool convertDataFile(Host& host, const DataFilePass& pass) { return DataFilePassRun(host, pass).run(); }

}  // namespace quorvex
