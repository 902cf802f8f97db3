#include "engine/file_look.h"

#include <algorithm>

#include "toolkit/open_file.h"
#include "toolkit/page_buffer.h"
#include "toolkit/text_file.h"

namespace quorvex {

namespace {

// The look reads a file in pieces of about this size, whole records each, straight into a buffer
// that lies on the pages as the piece lies in the file: the system's copy is fastest so. A piece as
// large as the system's read-ahead lets a file that was not in the cache leave it behind the look
// (the pass reads it again, from the disk, at the disk's own pace).
constexpr std::size_t kPieceBytes = 4 * 1024 * 1024;

bool notThere(int error) { return error == kFileNotFound || error == kPathNotFound; }

// Reads the whole records of a file from its start, a piece at a time, and hands each to a visitor
// until the visitor says stop.
class RecordScan {
 public:
  RecordScan(Disk& disk, FileHandle handle, std::size_t recordSize, std::uint64_t records)
      : disk_(disk), handle_(handle), recordSize_(recordSize), records_(records) {}

  // `visit(record, number)` gives false to stop. Gives the error of a failed step, else 0.
  template <typename Visit>
  int run(Visit&& visit, DiskOp& failedOp) {
    if (int error = disk_.seek(handle_, 0); error != 0) {
      failedOp = DiskOp::Seek;
      return error;
    }
    const std::size_t perPiece = std::max<std::size_t>(1, kPieceBytes / recordSize_);
    PageBuffer buffer(static_cast<std::size_t>(std::min<std::uint64_t>(perPiece, records_)) * recordSize_);
    for (std::uint64_t first = 0; first < records_; first += perPiece) {
      const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(perPiece, records_ - first));
      const std::span<std::uint8_t> piece = buffer.at(first * recordSize_, count * recordSize_);
      std::size_t got = 0;
      if (int error = disk_.read(handle_, piece, got); error != 0) {
        failedOp = DiskOp::Read;
        return error;
      }
      for (std::size_t k = 0; k < count; ++k) {
        const std::span<const std::uint8_t> record(piece.data() + k * recordSize_, recordSize_);
        if (!visit(record, first + k + 1)) return 0;
      }
    }
    return 0;
  }

 private:
  Disk& disk_;
  FileHandle handle_;
  std::size_t recordSize_;
  std::uint64_t records_;
};

// Whether every record of a file of `size` bytes, read in records of `recordSize`, shows the marks.
int allMarked(Disk& disk, FileHandle handle, std::uint64_t size, std::size_t recordSize,
              bool (*marks)(std::span<const std::uint8_t>), bool& marked, DiskOp& failedOp) {
  marked = true;
  RecordScan scan(disk, handle, recordSize, size / recordSize);
  return scan.run(
      [&](std::span<const std::uint8_t> record, std::uint64_t) {
        marked = marks(record);
        return marked;
      },
      failedOp);
}

DataFileLook failed(DiskOp op) {
  DataFileLook look;
  look.state = FileState::Failed;
  look.failedOp = op;
  return look;
}

// What a file's bytes read as in one layout: whether every record holds, and if not the first that
// does not (from 1), with the range it breaks where that is the reason.
struct Reading {
  bool holds = true;
  std::uint64_t broken = 0;
  std::optional<RangeViolation> violation;
};

// The file read as old records: each whole record passes the checks of its conversion and, where
// `withMarks`, shows the old marks. A part record behind them is not read: the conversion drops it.
int readAsOld(Disk& disk, FileHandle handle, std::uint64_t size, const DataFileLayouts& layouts, bool withMarks,
              Reading& reading, DiskOp& failedOp) {
  RecordScan scan(disk, handle, layouts.oldSize, size / layouts.oldSize);
  return scan.run(
      [&](std::span<const std::uint8_t> record, std::uint64_t number) {
        if (layouts.checkOld != nullptr) reading.violation = layouts.checkOld(record);
        const bool marked = !withMarks || layouts.marksOfOld == nullptr || layouts.marksOfOld(record);
        reading.holds = !reading.violation && marked;
        if (!reading.holds) reading.broken = number;
        return reading.holds;
      },
      failedOp);
}

// The file read as new records: each whole record shows the new marks. A part record behind them
// is not read: bytes a crash left there say nothing of the records before them. A file without a
// whole new record does not read as new. The last whole record is kept.
int readAsNew(Disk& disk, FileHandle handle, std::uint64_t size, const DataFileLayouts& layouts, Reading& reading,
              std::vector<std::uint8_t>& lastRecord, DiskOp& failedOp) {
  const std::uint64_t records = size / layouts.newSize;
  reading.holds = records > 0;
  RecordScan scan(disk, handle, layouts.newSize, records);
  return scan.run(
      [&](std::span<const std::uint8_t> record, std::uint64_t number) {
        reading.holds = layouts.marksOfNew(record);
        if (!reading.holds) {
          reading.broken = number;
        } else if (number == records) {
          lastRecord.assign(record.begin(), record.end());
        }
        return reading.holds;
      },
      failedOp);
}

// Whole records of another version, and not of the old one: this run cannot convert them.
int findOtherVersion(Disk& disk, FileHandle handle, std::uint64_t size, const DataFileLayouts& layouts,
                     const OtherVersion*& found, DiskOp& failedOp) {
  found = nullptr;
  if (size % layouts.oldSize == 0) return 0;
  for (const OtherVersion& other : layouts.otherVersions) {
    if (size % other.recordSize != 0) continue;
    bool marked = false;
    if (int error = allMarked(disk, handle, size, other.recordSize, other.marks, marked, failedOp); error != 0) {
      return error;
    }
    if (marked) {
      found = &other;
      return 0;
    }
  }
  return 0;
}

DataFileLook undecided(Doubt doubt, std::uint64_t record = 0) {
  DataFileLook look;
  look.state = FileState::Undecided;
  look.doubt = doubt;
  look.refusedRecord = record;
  return look;
}

DataFileLook newWithPart(std::uint64_t size, const DataFileLayouts& layouts) {
  DataFileLook look = undecided(Doubt::NewWithPart);
  look.newRecords = size / layouts.newSize;
  look.newPartBytes = size % layouts.newSize;
  return look;
}

DataFileLook oldFile(std::uint64_t size, const DataFileLayouts& layouts) {
  DataFileLook look;
  look.state = FileState::Old;
  look.records = size / layouts.oldSize;
  look.partBytes = size % layouts.oldSize;
  return look;
}

DataFileLook refused(const Reading& reading) {
  DataFileLook look;
  look.state = FileState::Refused;
  look.refusedRecord = reading.broken;
  look.refusal = reading.violation;
  return look;
}

DataFileLook otherVersion(const OtherVersion* other) {
  DataFileLook look;
  look.state = FileState::OtherVersion;
  look.otherVersion = other;
  return look;
}

// The look at an open file of `size` bytes, before it is closed: what its size and records place it
// as, on their own.
DataFileLook placeOpenFile(Disk& disk, FileHandle handle, std::uint64_t size, const DataFileLayouts& layouts) {
  DataFileLook look;
  DiskOp failedOp = DiskOp::Read;
  if (size == 0) {
    look.state = FileState::Empty;
    return look;
  }
  const bool oneRecord = layouts.written == RecordsWritten::One;
  // Too short for a record of either layout: of every version. The file whose pass writes one record
  // whatever it holds is converted from the bytes it has.
  if (size < std::min(layouts.oldSize, layouts.newSize)) {
    if (oneRecord) return oldFile(size, layouts);
    look.state = FileState::Short;
    look.partBytes = size;
    return look;
  }
  const bool fitsOld = size % layouts.oldSize == 0;
  const bool fitsNew = size % layouts.newSize == 0;

  Reading asNew;
  if (readAsNew(disk, handle, size, layouts, asNew, look.lastRecord, failedOp) != 0) return failed(failedOp);

  // The size says old: the records must pass the checks of their conversion. Whether they read as
  // new records all the same (new records with a part record behind them, whose size happens to fit)
  // is kept: such a file does not show the old layout on its own.
  if (fitsOld && !fitsNew) {
    DataFileLook old = oldFile(size, layouts);
    old.alsoReadsAsNew = asNew.holds;
    if (layouts.checkOld == nullptr) return old;
    Reading checked;
    if (readAsOld(disk, handle, size, layouts, false, checked, failedOp) != 0) return failed(failedOp);
    if (!checked.holds) return refused(checked);
    return old;
  }

  // The size says new: the records must read as new ones, or as another version's.
  if (fitsNew && !fitsOld) {
    if (asNew.holds) {
      look.state = FileState::New;
      look.records = size / layouts.newSize;
      return look;
    }
    const OtherVersion* other = nullptr;
    if (findOtherVersion(disk, handle, size, layouts, other, failedOp) != 0) return failed(failedOp);
    if (other != nullptr) return otherVersion(other);
    return undecided(Doubt::NotNewRecords, asNew.broken);
  }

  // The size fits both layouts or neither: the records decide, and only where they read as one
  // layout and not as the other.
  if (!fitsOld) {
    const OtherVersion* other = nullptr;
    if (findOtherVersion(disk, handle, size, layouts, other, failedOp) != 0) return failed(failedOp);
    if (other != nullptr) return otherVersion(other);
  }
  Reading asOld;
  if (readAsOld(disk, handle, size, layouts, true, asOld, failedOp) != 0) return failed(failedOp);
  if (asOld.holds && !asNew.holds) return oldFile(size, layouts);
  // Old records but for a value their conversion cannot take: the refusal names it.
  if (asOld.violation && !asNew.holds) return refused(asOld);
  if (asNew.holds && asOld.holds) return undecided(Doubt::Alike);
  if (!asNew.holds) return undecided(Doubt::Neither);
  if (!fitsNew) return newWithPart(size, layouts);
  look.state = FileState::New;
  look.records = size / layouts.newSize;
  return look;
}

// The file read as old records by the checks of their conversion alone.
int readByChecks(Disk& disk, FileHandle handle, std::uint64_t size, const DataFileLayouts& layouts,
                 OldReading& old, DiskOp& failedOp) {
  old.records = size / layouts.oldSize;
  old.partBytes = size % layouts.oldSize;
  if (layouts.written == RecordsWritten::One) {
    // Its pass converts the first record, or what bytes it has, and nothing behind it.
    old.records = std::min<std::uint64_t>(old.records, 1);
    old.partBytes = old.records == 1 ? size - layouts.oldSize : size;
  }
  old.holds = true;
  if (old.records == 0) return 0;
  Reading reading;
  if (int error = readAsOld(disk, handle, old.records * layouts.oldSize, layouts, false, reading, failedOp);
      error != 0) {
    return error;
  }
  old.holds = reading.holds;
  old.broken = reading.broken;
  old.violation = reading.violation;
  return 0;
}

DataFileLook lookAtOpenFile(Disk& disk, FileHandle handle, std::uint64_t size, const DataFileLayouts& layouts,
                            bool forNewGame) {
  DataFileLook look = placeOpenFile(disk, handle, size, layouts);
  DiskOp failedOp = DiskOp::Read;
  if (look.state == FileState::Undecided) {
    if (readByChecks(disk, handle, size, layouts, look.asOld, failedOp) != 0) return failed(failedOp);
  }
  if (forNewGame && look.state == FileState::Old && size % layouts.oldSize == 0 &&
      (layouts.written == RecordsWritten::AsMany || size == layouts.oldSize)) {
    Reading marked;
    if (readAsOld(disk, handle, size, layouts, true, marked, failedOp) != 0) return failed(failedOp);
    look.oldOnItsOwn = marked.holds;
  }
  return look;
}

}  // namespace

bool inEveryVersion(const DataFileLook& look, const DataFileLayouts& layouts) {
  const bool tooShort = look.state == FileState::Empty || look.state == FileState::Short;
  return tooShort && layouts.written == RecordsWritten::AsMany;
}

DataFileLook lookAtDataFile(Disk& disk, std::string_view name, const DataFileLayouts& layouts, bool forNewGame) {
  OpenFile file(disk);
  if (int error = disk.open(name, OpenMode::ReadOnce, file.handle); error != 0) {
    DataFileLook look;
    look.state = notThere(error) ? FileState::Missing : FileState::Unreadable;
    return look;
  }
  std::uint64_t size = 0;
  if (disk.size(file.handle, size) != 0) return failed(DiskOp::Size);
  // A file far larger than the room it takes is mostly holes: read, it would give zeros for as long
  // as its size says, and the run would write every one of them out. Only a large file is asked.
  if (size > kHollowFloor) {
    std::uint64_t taken = 0;
    if (disk.allocated(file.handle, taken) != 0) return failed(DiskOp::Allocated);
    if (taken < size / kHollowRatio) {
      DataFileLook look;
      look.state = FileState::Hollow;
      look.size = size;
      look.allocated = taken;
      return look;
    }
    // Nor is a file read whose records the disk could not hold converted, beside the file itself.
    DiskRoom room;
    if (disk.room(name, name, room) != 0) return failed(DiskOp::Room);
    const std::uint64_t records = (size + layouts.oldSize - 1) / layouts.oldSize;
    const std::uint64_t converted = records * std::max(layouts.oldSize, layouts.newSize);
    if (converted > room.freeBytes) {
      DataFileLook look;
      look.state = FileState::Oversized;
      look.size = size;
      look.allocated = taken;
      look.converted = converted;
      look.freeBytes = room.freeBytes;
      return look;
    }
  }
  DataFileLook look = lookAtOpenFile(disk, file.handle, size, layouts, forNewGame);
  if (file.close() != 0 && look.state != FileState::Failed) return failed(DiskOp::Close);
  return look;
}

ConfigLook lookAtConfig(Disk& disk, std::string_view name, std::span<const ConfigLine> marks) {
  ConfigLook look;
  OpenFile file(disk);
  if (int error = disk.open(name, OpenMode::Read, file.handle); error != 0) {
    look.presence = notThere(error) ? FilePresence::Missing : FilePresence::Unreadable;
    return look;
  }
  look.presence = FilePresence::Present;
  LineReader reader(disk, file.handle);
  std::size_t marksMatched = 0;
  bool cutByCtrlZ = false;
  std::string text;
  for (;;) {
    bool end = false;
    if (reader.atEnd(end) != 0) {
      look.failed = true;
      break;
    }
    if (end) {
      // A Ctrl-Z that cut a line stands on that line; one at the start of a line, on the next.
      if (reader.atEndOfTextMark()) look.ctrlZLine = cutByCtrlZ ? look.lines : look.lines + 1;
      break;
    }
    if (reader.readLine(text) != 0) {
      look.failed = true;
      break;
    }
    ++look.lines;
    look.lineBytes += text.size() + 2;
    cutByCtrlZ = reader.lastLineCutByMark();
    for (const ConfigLine& mark : marks) {
      if (mark.line == look.lines && text == mark.text) ++marksMatched;
    }
  }
  look.marked = !marks.empty() && marksMatched == marks.size();
  if (file.close() != 0 && !look.failed) {
    look.failed = true;
    look.failedOp = DiskOp::Close;
  }
  return look;
}

}  // namespace quorvex
