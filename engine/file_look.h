// The look a run takes at every file it would change, before it changes anything: which layout each
// data file is in, whether every record of an old one can be converted, and how many lines the
// configuration file has. The look only reads; it runs no conversion (those draw codes and fill the
// run's buffers), only the layouts' own checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/record_checks.h"
#include "toolkit/disk.h"
#include "toolkit/file_checks.h"

namespace quorvex {

// Records of a version that the programs know, in a file that this run cannot convert.
struct OtherVersion {
  std::size_t recordSize;
  bool (*marks)(std::span<const std::uint8_t> record);  // whether a record shows that version's marks
  std::string_view advice;  // the line that tells the operator what to do with such a file
};

// One data file's layouts as the look tells them apart.
struct DataFileLayouts {
  std::string_view oldVersion;  // "0.17"
  std::string_view newVersion;  // "0.18"
  std::size_t oldSize = 0;
  std::size_t newSize = 0;
  // The checks of an old record; nullptr for a layout that has nothing to check.
  std::optional<RangeViolation> (*checkOld)(std::span<const std::uint8_t> record) = nullptr;
  // Whether a record shows the marks of the new layout.
  bool (*marksOfNew)(std::span<const std::uint8_t> record) = nullptr;
  std::span<const OtherVersion> otherVersions{};
};

namespace file_look {

template <typename Record>
Record recordIn(std::span<const std::uint8_t> bytes) {
  Record record;
  std::memcpy(&record, bytes.data(), sizeof(Record));
  return record;
}

template <typename Old>
std::optional<RangeViolation> checkOld(std::span<const std::uint8_t> bytes) {
  return findRangeViolation(recordIn<Old>(bytes));
}

template <typename Record>
bool marksOf(std::span<const std::uint8_t> bytes) {
  return marksHold(recordIn<Record>(bytes));
}

}  // namespace file_look

// Records of another version: a file of them is one only when its size fits them and every record
// shows their marks.
template <typename Record>
constexpr OtherVersion otherVersionOf(std::string_view advice) {
  return {sizeof(Record), file_look::marksOf<Record>, advice};
}

// The layouts of a file whose records are `Old` and `New`: the old record is checked with its
// findRangeViolation where the layout has one, and the new one recognised by its marksHold.
template <typename Old, typename New>
DataFileLayouts layoutsOf(std::string_view oldVersion, std::string_view newVersion,
                          std::span<const OtherVersion> otherVersions = {}) {
  DataFileLayouts layouts{oldVersion, newVersion, sizeof(Old), sizeof(New)};
  if constexpr (requires(const Old& record) { findRangeViolation(record); }) {
    layouts.checkOld = file_look::checkOld<Old>;
  }
  layouts.marksOfNew = file_look::marksOf<New>;
  layouts.otherVersions = otherVersions;
  return layouts;
}

enum class FileState {
  Missing,       // not there, or a directory on its way is not
  Unreadable,    // there, but it does not open for reading
  Empty,         // there, without a byte
  Old,           // every whole record is of the old layout and can be converted
  New,           // every record is of the new layout already
  OtherVersion,  // whole records of another version, with its marks: neither old nor new
  Refused,       // of the old layout, but a record holds a value the new one cannot take
  Failed,        // it could not be read to its end
};

struct DataFileLook {
  FileState state = FileState::Missing;
  std::uint64_t records = 0;    // Old, New: whole records of that layout
  std::uint64_t partBytes = 0;  // Old: the bytes of a part record behind the last whole one
  const OtherVersion* otherVersion = nullptr;  // OtherVersion
  std::uint64_t refusedRecord = 0;             // Refused: the first refused record, from 1
  std::optional<RangeViolation> refusal;       // Refused
  DiskOp failedOp = DiskOp::Read;              // Failed: the operation that failed
  std::vector<std::uint8_t> lastRecord;        // New: the file's last record
};

DataFileLook lookAtDataFile(Disk& disk, std::string_view name, const DataFileLayouts& layouts);

// Lines of the configuration file that show that it holds a version's options already.
struct ConfigLine {
  std::int32_t line;  // from 1
  std::string_view text;
};

struct ConfigLook {
  FilePresence presence = FilePresence::Missing;
  bool failed = false;            // it could not be read to its end
  DiskOp failedOp = DiskOp::Read;
  std::int32_t lines = 0;         // lines as the copy counts them: up to a Ctrl-Z
  std::int32_t ctrlZLine = 0;     // the line on which a Ctrl-Z ends the file, or 0
  bool marked = false;            // every marking line reads as given
  std::uint64_t lineBytes = 0;    // the lines as the copy writes them again, each with CR LF
};

ConfigLook lookAtConfig(Disk& disk, std::string_view name, std::span<const ConfigLine> marks);

}  // namespace quorvex
