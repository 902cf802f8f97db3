#include "engine/file_look.h"

#include <algorithm>

#include "toolkit/open_file.h"
#include "toolkit/text_file.h"

namespace quorvex {

namespace {

// The look reads a file in pieces of about this size, whole records each.
constexpr std::size_t kPieceBytes = 256 * 1024;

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
    std::vector<std::uint8_t> piece;
    for (std::uint64_t first = 0; first < records_; first += perPiece) {
      const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(perPiece, records_ - first));
      piece.resize(count * recordSize_);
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

// The look at an open file of `size` bytes, before it is closed.
DataFileLook lookAtOpenFile(Disk& disk, FileHandle handle, std::uint64_t size, const DataFileLayouts& layouts) {
  DataFileLook look;
  if (size == 0) {
    look.state = FileState::Empty;
    return look;
  }
  DiskOp failedOp = DiskOp::Read;
  // A size that fits the new layout makes it new only when every record shows the new marks.
  if (size % layouts.newSize == 0) {
    const std::uint64_t records = size / layouts.newSize;
    bool marked = true;
    RecordScan scan(disk, handle, layouts.newSize, records);
    int error = scan.run(
        [&](std::span<const std::uint8_t> record, std::uint64_t number) {
          marked = layouts.marksOfNew(record);
          if (marked && number == records) look.lastRecord.assign(record.begin(), record.end());
          return marked;
        },
        failedOp);
    if (error != 0) return failed(failedOp);
    if (marked) {
      look.state = FileState::New;
      look.records = records;
      return look;
    }
    look.lastRecord.clear();
  }
  // Whole records of another version, and not of the old one: this run cannot convert them.
  if (size % layouts.oldSize != 0) {
    for (const OtherVersion& other : layouts.otherVersions) {
      if (size % other.recordSize != 0) continue;
      bool marked = false;
      if (allMarked(disk, handle, size, other.recordSize, other.marks, marked, failedOp) != 0) return failed(failedOp);
      if (!marked) continue;
      look.state = FileState::OtherVersion;
      look.otherVersion = &other;
      return look;
    }
  }
  // Old: every whole record must pass the old layout's checks; a part record behind them is
  // dropped by the conversion, as it always was.
  look.state = FileState::Old;
  look.records = size / layouts.oldSize;
  look.partBytes = size % layouts.oldSize;
  if (layouts.checkOld == nullptr) return look;
  RecordScan scan(disk, handle, layouts.oldSize, look.records);
  int error = scan.run(
      [&](std::span<const std::uint8_t> record, std::uint64_t number) {
        look.refusal = layouts.checkOld(record);
        if (!look.refusal) return true;
        look.state = FileState::Refused;
        look.refusedRecord = number;
        return false;
      },
      failedOp);
  if (error != 0) return failed(failedOp);
  return look;
}

}  // namespace

DataFileLook lookAtDataFile(Disk& disk, std::string_view name, const DataFileLayouts& layouts) {
  OpenFile file(disk);
  if (int error = disk.open(name, OpenMode::Read, file.handle); error != 0) {
    DataFileLook look;
    look.state = notThere(error) ? FileState::Missing : FileState::Unreadable;
    return look;
  }
  std::uint64_t size = 0;
  if (disk.size(file.handle, size) != 0) return failed(DiskOp::Size);
  DataFileLook look = lookAtOpenFile(disk, file.handle, size, layouts);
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
