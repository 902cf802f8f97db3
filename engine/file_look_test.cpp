#include "engine/file_look.h"

#include <gtest/gtest.h>

#include <string>

#include "testsupport/memory_disk.h"

using namespace quorvex::testsupport;

namespace quorvex {
namespace {

// Layouts of crafted records. An old record is 4 bytes: it is refused when it starts with 0xEE and
// breaks the old marks when it starts with 0xCC. A new one is 6 bytes and breaks the new marks when
// it starts with 0xDD. A record of another version is 5 bytes and shows its marks when it starts
// with 0xBB. Zeros keep every mark, as in the real layouts.
std::optional<RangeViolation> checkOld(std::span<const std::uint8_t> record) {
  if (record[0] == 0xEE) return RangeViolation{"byte_0000", -18, {0, 9}};
  return std::nullopt;
}
bool marksOfOld(std::span<const std::uint8_t> record) { return record[0] != 0xCC; }
bool marksOfNew(std::span<const std::uint8_t> record) { return record[0] != 0xDD; }
bool marksOfOther(std::span<const std::uint8_t> record) { return record[0] == 0xBB; }

const OtherVersion kOther[] = {{5, marksOfOther, "It holds whole 0.99 records."}};
const DataFileLayouts kLayouts{"0.17", "0.18", 4, 6, checkOld, marksOfOld, marksOfNew, kOther};

DataFileLook lookAt(const Bytes& file, DataFileLayouts layouts = kLayouts) {
  MemoryDisk disk;
  disk.addFile("DATA\\A.DAT", file);
  DataFileLook look = lookAtDataFile(disk, "DATA\\A.DAT", layouts);
  EXPECT_EQ(disk.openHandles(), 0u);
  return look;
}

Bytes repeated(const Bytes& record, int times, const Bytes& tail = {}) {
  Bytes file;
  for (int i = 0; i < times; ++i) file.insert(file.end(), record.begin(), record.end());
  file.insert(file.end(), tail.begin(), tail.end());
  return file;
}

// `file` with `value` at each of `offsets`.
Bytes with(Bytes file, std::initializer_list<std::size_t> offsets, std::uint8_t value) {
  for (std::size_t at : offsets) file.at(at) = value;
  return file;
}

const Bytes kOldRecord = {1, 2, 3, 4};
const Bytes kNewRecord = {0xAA, 1, 2, 3, 4, 9};

TEST(FileLook, TellsEachLayoutFromTheSizeFirstAndTheRecordsUnderDoubt) {
  struct Case {
    const char* what;
    Bytes file;
    FileState state;
    std::uint64_t records = 0;
    std::uint64_t partBytes = 0;
    Doubt doubt = Doubt::Neither;
  };
  const Bytes zeros12(12, 0);
  const Case cases[] = {
      {"no byte", {}, FileState::Empty},
      {"shorter than either record", {1, 2, 3}, FileState::Short, 0, 3},
      // 20 bytes: whole old records only. The records need only pass the old checks.
      {"old by its size", repeated(kOldRecord, 5), FileState::Old, 5},
      {"old by its size, with what breaks the new marks", with(repeated(kOldRecord, 5), {0, 6, 12}, 0xDD),
       FileState::Old, 5},
      // 18 bytes: whole new records only. The records must show the new marks.
      {"new by its size", repeated(kNewRecord, 3), FileState::New, 3},
      {"new by its size, records emptied", Bytes(18, 0), FileState::New, 3},
      {"new by its size, a record that is not one", with(repeated(kNewRecord, 3), {6}, 0xDD), FileState::Undecided, 0,
       0, Doubt::NotNewRecords},
      // 12 bytes fit 3 old and 2 new records: one reading must hold and the other break.
      {"both sizes, reads as old only", with(zeros12, {6}, 0xDD), FileState::Old, 3},
      {"both sizes, reads as new only", with(zeros12, {4}, 0xCC), FileState::New, 2},
      {"both sizes, reads as either", zeros12, FileState::Undecided, 0, 0, Doubt::Alike},
      {"both sizes, zeros but for what breaks neither", with(zeros12, {1, 5}, 0xDD), FileState::Undecided, 0, 0,
       Doubt::Alike},
      {"both sizes, reads as neither", with(with(zeros12, {0}, 0xDD), {4}, 0xCC), FileState::Undecided, 0, 0,
       Doubt::Neither},
      // 9 bytes fit neither: old with a part record, if the new reading breaks. A part record's bytes
      // are read by neither reading: what a crash left there says nothing of the records before it.
      {"neither size, old with a part", with(Bytes(9, 0), {2}, 0xDD), FileState::Undecided, 0, 0, Doubt::Alike},
      {"neither size, a part record that breaks the new marks", with(Bytes(9, 0), {6}, 0xDD), FileState::Undecided, 0,
       0, Doubt::Alike},
      {"neither size, old whose first new record breaks", with(Bytes(9, 0), {0}, 0xDD), FileState::Old, 2, 1},
      {"neither size, new records with a part", with(Bytes(9, 0), {4}, 0xCC), FileState::Undecided, 0, 0,
       Doubt::NewWithPart},
      {"neither size, zeros", Bytes(9, 0), FileState::Undecided, 0, 0, Doubt::Alike},
      {"neither size, reads as neither", with(with(Bytes(9, 0), {0}, 0xDD), {4}, 0xCC), FileState::Undecided, 0, 0,
       Doubt::Neither},
      // 15 bytes fit 3 records of the other version only.
      {"another version", repeated({0xBB, 0, 0, 0, 0}, 3), FileState::OtherVersion},
      {"another version's size without its marks", with(repeated({1, 0, 0, 0, 0}, 3), {6}, 0xDD), FileState::Old, 3,
       3},
      // 20 bytes fit the other version and the old one: the old one wins.
      {"another size that fits old records", repeated({0xBB, 0, 0, 0}, 5), FileState::Old, 5},
      // 30 bytes fit the new and the other version, not the old one: new where the records read so.
      {"new records of another version's size", repeated({0xBB, 0, 0, 0, 0, 0}, 5), FileState::New, 5},
      {"another version's records of the new size", with(repeated({0xBB, 0, 0, 0, 0}, 6), {12}, 0xDD),
       FileState::OtherVersion},
  };
  for (const Case& c : cases) {
    const DataFileLook look = lookAt(c.file);
    EXPECT_EQ(look.state, c.state) << c.what;
    EXPECT_EQ(look.records, c.records) << c.what;
    EXPECT_EQ(look.partBytes, c.partBytes) << c.what;
    if (c.state == FileState::Undecided) {
      EXPECT_EQ(look.doubt, c.doubt) << c.what;
    }
  }
  const DataFileLook notNew = lookAt(with(repeated(kNewRecord, 3), {12}, 0xDD));
  EXPECT_EQ(notNew.refusedRecord, 3u);
  const DataFileLook newer = lookAt(Bytes{0xAA, 1, 2, 3, 4, 9, 0xAA, 5, 6, 7, 8, 7, 0xAA, 0, 0, 0, 0, 1});
  EXPECT_EQ(newer.state, FileState::New);
  EXPECT_EQ(newer.lastRecord, (Bytes{0xAA, 0, 0, 0, 0, 1}));
  const DataFileLook other = lookAt(repeated({0xBB, 0, 0, 0, 0}, 3));
  ASSERT_NE(other.otherVersion, nullptr);
  EXPECT_EQ(other.otherVersion->advice, "It holds whole 0.99 records.");
}

// A file of which the pass writes one record whatever it holds: a short file is that record's old
// bytes, not a file of every version.
TEST(FileLook, AFileOfOneRecordIsNeverOfEveryVersion) {
  DataFileLayouts one = kLayouts;
  one.written = RecordsWritten::One;
  const DataFileLook part = lookAt({1, 2}, one);
  EXPECT_EQ(part.state, FileState::Old);
  EXPECT_EQ(part.records, 0u);
  EXPECT_EQ(part.partBytes, 2u);
  EXPECT_FALSE(inEveryVersion(part, one));
  EXPECT_FALSE(inEveryVersion(lookAt({}, one), one));
  EXPECT_TRUE(inEveryVersion(lookAt({}), kLayouts));
  EXPECT_TRUE(inEveryVersion(lookAt({1, 2}), kLayouts));
  EXPECT_FALSE(inEveryVersion(lookAt(repeated(kOldRecord, 2)), kLayouts));
}

TEST(FileLook, FindsTheFirstRefusedRecordOfAnOldFile) {
  Bytes file = repeated(kOldRecord, 7);  // 28 bytes: old records only
  file[8] = 0xEE;   // record 3
  file[16] = 0xEE;  // record 5
  const DataFileLook look = lookAt(file);
  EXPECT_EQ(look.state, FileState::Refused);
  EXPECT_EQ(look.refusedRecord, 3u);
  ASSERT_TRUE(look.refusal.has_value());
  EXPECT_EQ(look.refusal->field, "byte_0000");
  // A part record is never checked: the conversion drops it. (11 bytes fit neither layout; the new
  // reading breaks at byte 0.)
  EXPECT_EQ(lookAt(with(repeated(kOldRecord, 2, {0xEE, 0, 0}), {0}, 0xDD)).state, FileState::Old);
}

// A file whose size says old is read as new records only as far as the first that breaks, and a layout
// with nothing to check is read no further.
TEST(FileLook, ALayoutWithNothingToCheckIsReadOnlyAsFarAsItsNewReadingBreaks) {
  DataFileLayouts unchecked = kLayouts;
  unchecked.checkOld = nullptr;
  MemoryDisk disk;
  disk.addFile("DATA\\A.DAT", repeated({0xDD, 2, 3, 4}, 300001));  // 1.2 MB: two pieces of the look
  EXPECT_EQ(lookAtDataFile(disk, "DATA\\A.DAT", unchecked).state, FileState::Old);
  EXPECT_EQ(disk.operations(), 5u);  // open, size, seek, the first piece, close
}

// Old records whose whole new reading holds as well, their size saying old: they may be new records
// with a part record whose size happens to fit, which the look says for the game's judgement.
TEST(FileLook, AFileTheSizeSaysIsOldIsToldWhetherItReadsAsNewAndAsOldOnItsOwn) {
  const Bytes readsBoth = Bytes(12 + 8, 0);  // 20 bytes: 5 old records; 3 new ones and a part of 2
  MemoryDisk disk;
  disk.addFile("DATA\\A.DAT", readsBoth);
  disk.addFile("DATA\\B.DAT", with(readsBoth, {0}, 0xDD));
  disk.addFile("DATA\\C.DAT", with(with(readsBoth, {0}, 0xDD), {4}, 0xCC));
  const DataFileLook both = lookAtDataFile(disk, "DATA\\A.DAT", kLayouts, /*forNewGame=*/true);
  EXPECT_EQ(both.state, FileState::Old);
  EXPECT_TRUE(both.alsoReadsAsNew);
  EXPECT_TRUE(both.oldOnItsOwn);
  const DataFileLook old = lookAtDataFile(disk, "DATA\\B.DAT", kLayouts, /*forNewGame=*/true);
  EXPECT_EQ(old.state, FileState::Old);
  EXPECT_FALSE(old.alsoReadsAsNew);
  EXPECT_TRUE(old.oldOnItsOwn);
  // Old by its size and its checks, but a record breaks the old marks: not on its own.
  const DataFileLook unmarked = lookAtDataFile(disk, "DATA\\C.DAT", kLayouts, /*forNewGame=*/true);
  EXPECT_EQ(unmarked.state, FileState::Old);
  EXPECT_FALSE(unmarked.oldOnItsOwn);
  // The look for a game not known to be new does not ask.
  EXPECT_FALSE(lookAtDataFile(disk, "DATA\\B.DAT", kLayouts).oldOnItsOwn);
}

// A file in doubt is read as old records by their checks alone, as the conversion would take it.
TEST(FileLook, AFileInDoubtIsReadByTheOldChecksAlone) {
  // 9 bytes that read as neither layout: 2 old records (the second breaks the old marks) and a part.
  const DataFileLook neither = lookAt(with(with(Bytes(9, 0), {0}, 0xDD), {4}, 0xCC));
  ASSERT_EQ(neither.state, FileState::Undecided);
  EXPECT_TRUE(neither.asOld.holds);
  EXPECT_EQ(neither.asOld.records, 2u);
  EXPECT_EQ(neither.asOld.partBytes, 1u);
  const DataFileLook refused = lookAt(with(with(with(Bytes(9, 0), {0}, 0xDD), {4}, 0xCC), {4}, 0xEE));
  ASSERT_EQ(refused.state, FileState::Refused);
  // Of new records with a part, the old reading is kept all the same.
  const DataFileLook part = lookAt(with(with(Bytes(9, 0), {4}, 0xCC), {4}, 0xEE));
  ASSERT_EQ(part.state, FileState::Undecided);
  EXPECT_EQ(part.doubt, Doubt::NewWithPart);
  EXPECT_EQ(part.newRecords, 1u);
  EXPECT_EQ(part.newPartBytes, 3u);
  EXPECT_FALSE(part.asOld.holds);
  EXPECT_EQ(part.asOld.broken, 2u);
}

TEST(FileLook, AFileThatIsNotThereOrCannotBeReadToItsEnd) {
  MemoryDisk disk;
  EXPECT_EQ(lookAtDataFile(disk, "DATA\\A.DAT", kLayouts).state, FileState::Missing);
  struct Case {
    DiskOp op;
    int error;
    FileState state;
  };
  for (const Case& c : {Case{DiskOp::Open, kAccessDenied, FileState::Unreadable},
                        Case{DiskOp::Open, kFileNotFound, FileState::Missing},
                        Case{DiskOp::Size, kAccessDenied, FileState::Failed},
                        Case{DiskOp::Read, kReadPastEnd, FileState::Failed},
                        Case{DiskOp::Close, kDiskWriteFailed, FileState::Failed}}) {
    MemoryDisk faulty;
    faulty.addFile("DATA\\A.DAT", repeated(kOldRecord, 3));
    faulty.injectFault({.nth = 1, .error = c.error, .op = c.op});
    const DataFileLook look = lookAtDataFile(faulty, "DATA\\A.DAT", kLayouts);
    EXPECT_EQ(look.state, c.state) << diskOpName(c.op);
    if (c.state == FileState::Failed) {
      EXPECT_EQ(look.failedOp, c.op);
    }
    EXPECT_EQ(faulty.openHandles(), 0u);
  }
}

// A large file whose bytes take far less room than its size is holes, and is told so without a
// record read; a small one, or one whose room is most of its size, is looked at as ever, and a look
// at its room that fails is a failed look.
TEST(FileLook, ALargeFileOfHolesIsHollowWithoutARecordRead) {
  const std::uint64_t large = kHollowFloor + 4;  // a whole number of old records
  struct Case {
    const char* what;
    std::uint64_t size;
    std::uint64_t allocated;
    FileState state;
  };
  for (const Case& c : {Case{"large and all holes", large, 0, FileState::Hollow},
                        Case{"large, a sixteenth short of its size", large, large / kHollowRatio - 1, FileState::Hollow},
                        Case{"large, a sixteenth of its size there", large, large / kHollowRatio, FileState::Old},
                        Case{"at the floor, all holes", kHollowFloor, 0, FileState::Old}}) {
    SCOPED_TRACE(c.what);
    MemoryDisk disk;
    disk.addFile("DATA\\A.DAT", Bytes(static_cast<std::size_t>(c.size), 0));
    disk.setAllocated("DATA\\A.DAT", c.allocated);
    const DataFileLook look = lookAtDataFile(disk, "DATA\\A.DAT", kLayouts);
    EXPECT_EQ(look.state, c.state);
    if (c.state == FileState::Hollow) {
      EXPECT_EQ(look.size, c.size);
      EXPECT_EQ(look.allocated, c.allocated);
      EXPECT_LT(disk.operations(), 6u) << "records were read";
    }
  }
  MemoryDisk faulty;
  faulty.addFile("DATA\\A.DAT", Bytes(static_cast<std::size_t>(large), 0));
  faulty.injectFault({.nth = 1, .error = kAccessDenied, .op = DiskOp::Allocated});
  const DataFileLook look = lookAtDataFile(faulty, "DATA\\A.DAT", kLayouts);
  EXPECT_EQ(look.state, FileState::Failed);
  EXPECT_EQ(look.failedOp, DiskOp::Allocated);
  EXPECT_EQ(faulty.openHandles(), 0u);
}

// A large file whose records, converted, would take more than the room left on its disk is
// oversized: no record is read (the run could never write them all), and the look tells both
// figures. One the room holds is looked at as ever; a look at the room that fails is a failed look.
TEST(FileLook, ALargeFileTheDiskCouldNotHoldConvertedIsOversizedWithoutARecordRead) {
  const std::uint64_t size = kHollowFloor + 4 * 4096;  // whole records of 4 bytes
  const std::uint64_t converted = size / 4 * 6;        // in blocks of 4096 bytes, as the room is told
  struct Case {
    const char* what;
    std::uint64_t freeBytes;
    FileState state;
  };
  for (const Case& c : {Case{"a block short of its size converted", converted - 4096, FileState::Oversized},
                        Case{"room for it converted", converted, FileState::Old}}) {
    SCOPED_TRACE(c.what);
    MemoryDisk disk;
    disk.addFile("DATA\\A.DAT", Bytes(static_cast<std::size_t>(size), 0));
    disk.setFreeSpace(c.freeBytes);
    const DataFileLook look = lookAtDataFile(disk, "DATA\\A.DAT", kLayouts);
    EXPECT_EQ(look.state, c.state);
    if (c.state == FileState::Oversized) {
      EXPECT_EQ(look.size, size);
      EXPECT_EQ(look.converted, converted);
      EXPECT_EQ(look.freeBytes, c.freeBytes);
      EXPECT_LT(disk.operations(), 7u) << "records were read";
    }
    EXPECT_EQ(disk.openHandles(), 0u);
  }
  MemoryDisk faulty;
  faulty.addFile("DATA\\A.DAT", Bytes(static_cast<std::size_t>(size), 0));
  faulty.injectFault({.nth = 1, .error = kAccessDenied, .op = DiskOp::Room});
  const DataFileLook look = lookAtDataFile(faulty, "DATA\\A.DAT", kLayouts);
  EXPECT_EQ(look.state, FileState::Failed);
  EXPECT_EQ(look.failedOp, DiskOp::Room);
  EXPECT_EQ(faulty.openHandles(), 0u);
}

Bytes crLfLines(int count, const std::string& tail = {}) {
  std::string text;
  for (int n = 1; n <= count; ++n) text += "line " + std::to_string(n) + "\r\n";
  text += tail;
  return bytesOf(text);
}

TEST(ConfigLook, CountsLinesAsTheCopyDoesAndFindsTheMarkingLines) {
  const ConfigLine marks[] = {{3, "gold"}, {4, "coin"}};
  struct Case {
    const char* what;
    Bytes file;
    std::int32_t lines;
    std::int32_t ctrlZLine;
    bool marked;
  };
  const Case cases[] = {
      {"empty", {}, 0, 0, false},
      {"147 lines", crLfLines(147), 147, 0, false},
      {"a last line without its end", crLfLines(2, "last"), 3, 0, false},
      {"a Ctrl-Z at the start of line 100", crLfLines(99, "\x1A" "line 100\r\n"), 99, 100, false},
      {"a Ctrl-Z inside line 100", crLfLines(99, "lin\x1A" "e 100\r\n"), 100, 100, false},
      {"the marking lines", bytesOf("a\r\nb\r\ngold\r\ncoin\r\ne\r\n"), 5, 0, true},
      {"one marking line only", bytesOf("a\r\nb\r\ngold\r\nCOIN\r\n"), 4, 0, false},
  };
  for (const Case& c : cases) {
    MemoryDisk disk;
    disk.addFile("QUORVEX.CFG", c.file);
    const ConfigLook look = lookAtConfig(disk, "QUORVEX.CFG", marks);
    EXPECT_EQ(look.presence, FilePresence::Present) << c.what;
    EXPECT_FALSE(look.failed) << c.what;
    EXPECT_EQ(look.lines, c.lines) << c.what;
    EXPECT_EQ(look.ctrlZLine, c.ctrlZLine) << c.what;
    EXPECT_EQ(look.marked, c.marked) << c.what;
  }
  MemoryDisk none;
  EXPECT_EQ(lookAtConfig(none, "QUORVEX.CFG", marks).presence, FilePresence::Missing);
  MemoryDisk faulty;
  faulty.addFile("QUORVEX.CFG", crLfLines(200));
  faulty.injectFault({.nth = 1, .error = kReadPastEnd, .op = DiskOp::Read});
  EXPECT_TRUE(lookAtConfig(faulty, "QUORVEX.CFG", marks).failed);
  EXPECT_EQ(faulty.openHandles(), 0u);
}

}  // namespace
}  // namespace quorvex
