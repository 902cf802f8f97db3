// The look a run takes at every file it would change, before it changes anything: which layout each
// data file is in, whether every record of an old one can be converted, and how many lines the
// configuration file has. The look only reads; it runs no conversion (those draw codes and fill the
// run's buffers), only the layouts' own checks.
//
// A data file's size decides its layout wherever it is a whole number of one layout's records and
// not of the other's; its records must then read as that layout. Where the size fits both layouts or
// neither, the records decide: the file is old only when it reads as old records and not as new
// ones, new only the other way round. Under doubt the look refuses it, so that a run never converts
// a file a second time. The marks it reads are the ones a game in play keeps: texts within their
// capacities, ranged fields within their ranges (a record of zeros shows them in every layout).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/record_conversion.h"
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
  // The checks of an old record before its conversion; nullptr for a layout that has nothing to check.
  std::optional<RangeViolation> (*checkOld)(std::span<const std::uint8_t> record) = nullptr;
  // Whether a record shows the marks of the old layout, and of the new one.
  bool (*marksOfOld)(std::span<const std::uint8_t> record) = nullptr;
  bool (*marksOfNew)(std::span<const std::uint8_t> record) = nullptr;
  std::span<const OtherVersion> otherVersions{};
  RecordsWritten written = RecordsWritten::AsMany;
};

namespace file_look {

// A record where the look read it, seen in place: a record is a struct of bytes only, of alignment
// 1, so the look's buffer (mapped pages, as the pass's chunks are) holds one wherever one is used,
// and a file of a million records is not copied once more, record by record, before it is checked.
template <typename Record>
const Record& recordIn(std::span<const std::uint8_t> bytes) {
  static_assert(alignof(Record) == 1 && std::is_trivially_copyable_v<Record>);
  return *reinterpret_cast<const Record*>(bytes.data());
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
                          std::span<const OtherVersion> otherVersions = {},
                          RecordsWritten written = RecordsWritten::AsMany) {
  DataFileLayouts layouts{oldVersion, newVersion, sizeof(Old), sizeof(New)};
  if constexpr (requires(const Old& record) { findRangeViolation(record); }) {
    layouts.checkOld = file_look::checkOld<Old>;
  }
  layouts.marksOfOld = file_look::marksOf<Old>;
  layouts.marksOfNew = file_look::marksOf<New>;
  layouts.otherVersions = otherVersions;
  layouts.written = written;
  return layouts;
}

enum class FileState {
  Missing,       // not there, or a directory on its way is not
  Unreadable,    // there, but it does not open for reading
  Empty,         // there, without a byte: a file of every version
  Short,         // shorter than one record of either layout: a file of every version too
  Old,           // every whole record is of the old layout and can be converted
  New,           // every record is of the new layout already
  OtherVersion,  // whole records of another version, with its marks: neither old nor new
  Refused,       // of the old layout, but a record holds a value the new one cannot take
  Undecided,     // its bytes do not show which layout it is in: converting it might convert it twice
  Failed,        // it could not be read to its end
  Hollow,        // far larger than the room it takes on the disk: holes, which no game writes
  Oversized,     // large, and converted it would take more than the room left on its disk
};

// Why the look could not tell a file's layout.
enum class Doubt {
  NotNewRecords,  // its size fits new records only, but a record does not read as one
  Neither,        // it reads as neither layout's records
  Alike,          // it reads as either layout's records
  NewWithPart,    // it reads as new records with a part record behind them, which no run writes
  // Set by the judgement of the whole game, not by the look at one file:
  NotOldOnItsOwn,  // it reads as old records, but not as whole ones alone, in a game that is new
  NewInOldGame,    // it reads as new records, in a game that is old
};

// A file read as old records by the checks of their conversion alone, as the conversion takes any
// file: whole records, a part record behind them dropped, a text longer than its field cut to it.
struct OldReading {
  bool holds = false;
  std::uint64_t records = 0;
  std::uint64_t partBytes = 0;
  std::uint64_t broken = 0;  // the first record whose value the conversion cannot take, from 1
  std::optional<RangeViolation> violation;
};

struct DataFileLook {
  FileState state = FileState::Missing;
  std::uint64_t records = 0;    // Old, New: whole records of that layout
  std::uint64_t partBytes = 0;  // Old, Short: the bytes of a part record behind the last whole one
  const OtherVersion* otherVersion = nullptr;  // OtherVersion
  // Refused: the first refused record, from 1; Undecided for NotNewRecords: the first record that
  // does not read as a new one.
  std::uint64_t refusedRecord = 0;
  std::optional<RangeViolation> refusal;       // Refused
  Doubt doubt = Doubt::Neither;                // Undecided
  std::uint64_t newPartBytes = 0;              // Undecided for NewWithPart: the part record's bytes
  std::uint64_t newRecords = 0;                // Undecided for NewWithPart: the whole new records
  DiskOp failedOp = DiskOp::Read;              // Failed: the operation that failed
  std::uint64_t size = 0, allocated = 0;       // Hollow, Oversized: its size, and the room its bytes take
  std::uint64_t converted = 0, freeBytes = 0;  // Oversized: its size converted, and the room left
  std::vector<std::uint8_t> lastRecord;        // New: the file's last record
  // Undecided: the file read as old records by the checks of their conversion, which a game that is
  // old takes it for.
  OldReading asOld;
  // Old, looked at for a game that is new: whether it holds whole old records (one, for a file of one
  // record), each reading as old, as a file put back from before the run does.
  bool oldOnItsOwn = false;
  // Old by its size: its whole records read as new ones too (with a part record behind them).
  bool alsoReadsAsNew = false;
};

// Whether a file is of every version, as an empty file is: it is converted along with the others,
// and passed over when nothing else is left to convert. A file of which the pass always writes one
// record is not: it gets that record.
bool inEveryVersion(const DataFileLook& look, const DataFileLayouts& layouts);

// A data file of more than kHollowFloor bytes whose bytes take less than one kHollowRatio-th of its
// size on the disk is Hollow.
inline constexpr std::uint64_t kHollowFloor = std::uint64_t{16} << 20;
inline constexpr std::uint64_t kHollowRatio = 16;
// One of that size whose records, converted, would take more than the room left where the run writes
// them is Oversized: the look reads none of them, as the run could never write them all.

// `forNewGame`: the game is known to be new already (its stamp says so), and an old file must show the
// old layout on its own to be converted: the look tells whether it does.
DataFileLook lookAtDataFile(Disk& disk, std::string_view name, const DataFileLayouts& layouts,
                            bool forNewGame = false);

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
