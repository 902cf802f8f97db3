/*
 * Checks the in-memory disk from two sides: the error number a call returns, and what the files
 * hold afterwards. Tests fill a disk with addFile and addDirectory, which do not count as
 * operations, then open or create a file, work on its handle and close it. Results are read back
 * through contents, the bytes as written so far, and durableFiles, the bytes that outlive a crash.
 * The tables give a case its own disk, because injected fault, operation count and open handles
 * are state of the disk. A fault either returns its error number or throws DiskCrash, which leaves
 * the disk dead.
 */
#include "testsupport/memory_disk.h"

#include <algorithm>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace quorvex::testsupport;

namespace quorvex {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

// Gives a view and no copy, so it may wrap a temporary such as bytesOf("x") only inside the call
// that uses it. The temporary dies at the end of that statement, and a span kept in a variable
// would then point at freed bytes.
std::span<const std::uint8_t> view(const Bytes& bytes) { return bytes; }

// A game directory with a data file, a read-only file and an empty directory.
void fillSample(MemoryDisk& disk) {
  // The name also brings the directory DATA into being. The name table relies on that when it
  // opens DATA, tries to remove it and creates files in it.
  disk.addFile("DATA\\USERS.DAT", bytesOf("abcdef"));
  disk.addFile("QUORVEX.CFG", bytesOf("cfg"), /*readOnly=*/true);
  disk.addDirectory("NODE");
}

// googletest builds a new fixture object for each test, so a test may erase or rename the sample
// files without the next one noticing.
class MemoryDiskTest : public ::testing::Test {
 protected:
  MemoryDiskTest() { fillSample(disk); }

  // Uses EXPECT and not ASSERT, since googletest allows ASSERT only in functions that return void.
  // After a failed open the test therefore goes on with the handle it got, and later calls report
  // errors of their own; the first message, with the name, is the one to read.
  FileHandle openOrFail(std::string_view name, OpenMode mode = OpenMode::ReadWrite) {
    FileHandle handle = kNotOpen;
    EXPECT_EQ(disk.open(name, mode, handle), 0) << name;
    return handle;
  }

  MemoryDisk disk;
};

// One row of the name table: call runs a single operation on a freshly filled disk and returns its
// error number.
struct NameCase {
  const char* what;
  std::function<int(MemoryDisk&)> call;
  // In the table 2 goes with a last name that is missing, 3 with a directory missing on the way
  // there, and 5 with an entry that exists but refuses the operation. DATA\NONE.DAT gives 2, for
  // example, NONE\USERS.DAT gives 3, and opening the directory DATA gives 5.
  int expected;
};

// Opens and at once closes again, so a table row can be a single expression and the disk is left
// with no open handle, which the table checks after the row.
int openAs(MemoryDisk& disk, std::string_view name, OpenMode mode) {
  FileHandle handle = kNotOpen;
  const int error = disk.open(name, mode, handle);
  // Compares two truths, so it fails both ways: on success without a handle and on an error that
  // still hands one out.
  EXPECT_EQ(error == 0, handle != kNotOpen) << name;
  if (error == 0) disk.close(handle);
  return error;
}

// The counterpart of openAs for create. A create that succeeds on an existing file replaces its
// contents, so a row expecting 0 has to use a new name, or the table's check of the two sample
// files would fail.
int createAs(MemoryDisk& disk, std::string_view name) {
  FileHandle handle = kNotOpen;
  const int error = disk.create(name, "", handle);
  EXPECT_EQ(error == 0, handle != kNotOpen) << name;
  if (error == 0) disk.close(handle);
  return error;
}

// Beyond the error number, a row must leave the bytes of both sample files as they were and no
// handle open. A row that succeeds in erasing, renaming or rewriting USERS.DAT or QUORVEX.CFG does
// not fit here and needs a test of its own.
TEST(MemoryDiskNamesTest, NameOperationsGiveTheirErrorNumbers) {
  const std::vector<NameCase> cases = {
      {"open exact", [](MemoryDisk& d) { return openAs(d, "DATA\\USERS.DAT", OpenMode::Read); }, 0},
      {"open other case", [](MemoryDisk& d) { return openAs(d, "data\\Users.dat", OpenMode::ReadWrite); }, 0},
      {"open missing file", [](MemoryDisk& d) { return openAs(d, "DATA\\NONE.DAT", OpenMode::Read); }, 2},
      {"open in missing dir", [](MemoryDisk& d) { return openAs(d, "NONE\\USERS.DAT", OpenMode::Read); }, 3},
      {"open below a file", [](MemoryDisk& d) { return openAs(d, "DATA\\USERS.DAT\\X", OpenMode::Read); }, 3},
      {"open a directory", [](MemoryDisk& d) { return openAs(d, "DATA", OpenMode::Read); }, 5},
      {"open empty name", [](MemoryDisk& d) { return openAs(d, "", OpenMode::Read); }, 2},
      {"open the directory itself", [](MemoryDisk& d) { return openAs(d, "DATA\\", OpenMode::Read); }, 5},
      {"open with a leading backslash", [](MemoryDisk& d) { return openAs(d, "\\QUORVEX.CFG", OpenMode::Read); }, 3},
      {"open past an empty name", [](MemoryDisk& d) { return openAs(d, "DATA\\\\USERS.DAT", OpenMode::Read); }, 3},
      {"open read-only for reading", [](MemoryDisk& d) { return openAs(d, "QUORVEX.CFG", OpenMode::Read); }, 0},
      {"open read-only for writing", [](MemoryDisk& d) { return openAs(d, "quorvex.cfg", OpenMode::ReadWrite); }, 5},
      {"create new", [](MemoryDisk& d) { return createAs(d, "NODE\\NEW.TMP"); }, 0},
      {"create in missing dir", [](MemoryDisk& d) { return createAs(d, "NONE\\NEW.TMP"); }, 3},
      {"create over a directory", [](MemoryDisk& d) { return createAs(d, "NODE"); }, 5},
      {"create over read-only", [](MemoryDisk& d) { return createAs(d, "QUORVEX.CFG"); }, 5},
      {"checkErasable file", [](MemoryDisk& d) { return d.checkErasable("DATA\\USERS.DAT"); }, 0},
      {"checkErasable read-only", [](MemoryDisk& d) { return d.checkErasable("QUORVEX.CFG"); }, 5},
      {"checkErasable missing", [](MemoryDisk& d) { return d.checkErasable("NONE.DAT"); }, 2},
      {"checkErasable missing dir", [](MemoryDisk& d) { return d.checkErasable("NONE\\A.DAT"); }, 3},
      {"checkCreatable new", [](MemoryDisk& d) { return d.checkCreatable("DATA\\NEW.TMP", ""); }, 0},
      {"checkCreatable over a file", [](MemoryDisk& d) { return d.checkCreatable("DATA\\USERS.DAT", ""); }, 0},
      {"checkCreatable over read-only", [](MemoryDisk& d) { return d.checkCreatable("QUORVEX.CFG", ""); }, 5},
      {"checkCreatable over a directory", [](MemoryDisk& d) { return d.checkCreatable("NODE", ""); }, 5},
      {"checkCreatable in missing dir", [](MemoryDisk& d) { return d.checkCreatable("NONE\\NEW.TMP", ""); }, 3},
      {"room in missing dir",
       [](MemoryDisk& d) {
         // The call needs a place for its answer, but the row judges the error number alone and
         // never looks at r.
         DiskRoom r;
         return d.room("NONE\\A", "", r);
       },
       3},
      {"checkWritable file", [](MemoryDisk& d) { return d.checkWritable("DATA\\USERS.DAT"); }, 0},
      {"checkWritable missing", [](MemoryDisk& d) { return d.checkWritable("DATA\\NONE.DAT"); }, 2},
      {"erase read-only", [](MemoryDisk& d) { return d.erase("QUORVEX.CFG"); }, 5},
      {"erase missing", [](MemoryDisk& d) { return d.erase("DATA\\NONE.DAT"); }, 2},
      {"erase in missing dir", [](MemoryDisk& d) { return d.erase("NONE\\A.DAT"); }, 3},
      {"erase a directory", [](MemoryDisk& d) { return d.erase("NODE"); }, 5},
      {"rename missing", [](MemoryDisk& d) { return d.rename("NONE.DAT", "B.DAT", true); }, 2},
      {"rename into missing dir", [](MemoryDisk& d) { return d.rename("DATA\\USERS.DAT", "NONE\\B.DAT", true); }, 3},
      {"rename onto a directory", [](MemoryDisk& d) { return d.rename("DATA\\USERS.DAT", "NODE", true); }, 5},
      {"rename onto taken name", [](MemoryDisk& d) { return d.rename("DATA\\USERS.DAT", "QUORVEX.CFG", false); }, 5},
      {"duplicate missing",
       [](MemoryDisk& d) {
         // Takes the way the duplicate was made, link or copy. The duplicate rows expect errors,
         // so w is not read after the call.
         Duplication w;
         return d.duplicate("NONE.DAT", "B.DAT", "", true, w);
       },
       2},
      {"duplicate a directory",
       [](MemoryDisk& d) {
         Duplication w;
         return d.duplicate("NODE", "B.DAT", "", true, w);
       },
       5},
      {"duplicate onto a taken name",
       [](MemoryDisk& d) {
         Duplication w;
         return d.duplicate("DATA\\USERS.DAT", "QUORVEX.CFG", "", true, w);
       },
       5},
      {"duplicate into missing dir",
       [](MemoryDisk& d) {
         Duplication w;
         return d.duplicate("DATA\\USERS.DAT", "NONE\\B.DAT", "", true, w);
       },
       3},
      {"duplicate outside before it is placed",
       [](MemoryDisk& d) {
         // A name that begins with a colon lies in the outside directory. No row calls
         // placeOutside, so such a name leads nowhere yet and gives 3, as a missing directory
         // does.
         Duplication w;
         return d.duplicate("DATA\\USERS.DAT", ":\\B.DAT", "", true, w);
       },
       3},
      {"make a directory", [](MemoryDisk& d) { return d.makeDirectory("DATA\\OLD"); }, 0},
      {"make a taken name", [](MemoryDisk& d) { return d.makeDirectory("QUORVEX.CFG"); }, 5},
      {"make in missing dir", [](MemoryDisk& d) { return d.makeDirectory("NONE\\OLD"); }, 3},
      {"remove a directory that holds a file", [](MemoryDisk& d) { return d.removeDirectory("DATA"); }, 5},
      {"remove a file as a directory", [](MemoryDisk& d) { return d.removeDirectory("QUORVEX.CFG"); }, 5},
      {"remove a missing directory", [](MemoryDisk& d) { return d.removeDirectory("NONE"); }, 2},
      {"remove an empty directory", [](MemoryDisk& d) { return d.removeDirectory("NODE"); }, 0},
      {"count a file",
       [](MemoryDisk& d) {
         std::uint64_t n;
         return d.countEntries("QUORVEX.CFG", n);
       },
       5},
      {"count a missing directory",
       [](MemoryDisk& d) {
         std::uint64_t n;
         return d.countEntries("NONE", n);
       },
       2},
      {"count below a missing one",
       [](MemoryDisk& d) {
         std::uint64_t n;
         return d.countEntries("NONE\\X", n);
       },
       3},
      {"rename as is onto a directory", [](MemoryDisk& d) { return d.renameAsIs("DATA\\USERS.DAT", "NODE"); }, 5},
      {"make the name of a missing file durable", [](MemoryDisk& d) { return d.makeNameDurable("NONE.DAT"); }, 2},
  };
  for (const NameCase& c : cases) {
    // A new disk per row keeps a successful row, such as the one that removes NODE, from changing
    // what the rows after it find.
    MemoryDisk fresh;
    fillSample(fresh);
    const auto before = fresh.fileNames();
    EXPECT_EQ(c.call(fresh), c.expected) << c.what;
    // Only failures must keep the list of names. A success may change it: creating NODE\NEW.TMP
    // adds a third file. The list holds files and no directories, so a newly made DATA\OLD would
    // not show in it.
    if (c.expected != 0) {
      EXPECT_EQ(fresh.fileNames(), before) << c.what << ": a failure changed the names";
    }
    EXPECT_EQ(fresh.contents("DATA\\USERS.DAT"), bytesOf("abcdef")) << c.what;
    EXPECT_EQ(fresh.contents("QUORVEX.CFG"), bytesOf("cfg")) << c.what;
    EXPECT_EQ(fresh.openHandles(), 0u) << c.what;
  }
}

// Three kinds of handle must be refused alike: one that was never opened, one that was open and is
// closed, and a made-up number. The second shows that a close ends the handle for good, even while
// its file still exists.
TEST_F(MemoryDiskTest, HandleOperationsOnAFileThatIsNotOpenGive103) {
  FileHandle closed = openOrFail("DATA\\USERS.DAT");
  ASSERT_EQ(disk.close(closed), 0);
  for (FileHandle handle : {kNotOpen, closed, FileHandle{12345}}) {
    std::uint8_t buffer[4] = {9, 9, 9, 9};
    // Starts at 7 so that the check for 0 below shows that read sets the count even when it fails,
    // and does not leave an old one for the caller to trust.
    std::size_t got = 7;
    std::uint64_t bytes = 7;
    EXPECT_EQ(disk.read(handle, buffer, got), kFileNotOpen);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(disk.write(handle, view(bytesOf("x"))), kFileNotOpen);
    EXPECT_EQ(disk.writeAt(handle, 0, view(bytesOf("x"))), kFileNotOpen);
    EXPECT_EQ(disk.reserve(handle, 10), kFileNotOpen);
    EXPECT_EQ(disk.startWriteback(handle, 0, 1), kFileNotOpen);
    EXPECT_EQ(disk.dropCache(handle, 0, 1), kFileNotOpen);
    EXPECT_EQ(disk.flush(handle), kFileNotOpen);
    EXPECT_EQ(disk.size(handle, bytes), kFileNotOpen);
    EXPECT_EQ(disk.seek(handle, 0), kFileNotOpen);
    // For the closed handle this is a second close, and it gives the error instead of passing as a
    // harmless repeat.
    EXPECT_EQ(disk.close(handle), kFileNotOpen);
  }
  EXPECT_EQ(disk.contents("DATA\\USERS.DAT"), bytesOf("abcdef"));
}

TEST_F(MemoryDiskTest, ReadGivesExactlyTheBytesOrAShortRead) {
  const FileHandle handle = openOrFail("DATA\\USERS.DAT", OpenMode::Read);
  std::uint64_t size = 0;
  ASSERT_EQ(disk.size(handle, size), 0);
  EXPECT_EQ(size, 6u);

  // Four bytes against a file of six: the first read is filled whole and moves the position to 4,
  // so the second finds only two bytes and comes up short.
  Bytes buffer(4, '.');
  std::size_t got = 0;
  ASSERT_EQ(disk.read(handle, buffer, got), 0);
  EXPECT_EQ(got, 4u);
  EXPECT_EQ(buffer, bytesOf("abcd"));
  // Two bytes are left: they are delivered, the rest of the buffer is untouched.
  buffer = bytesOf("....");
  EXPECT_EQ(disk.read(handle, buffer, got), kReadPastEnd);
  EXPECT_EQ(got, 2u);
  EXPECT_EQ(buffer, bytesOf("ef.."));
  // Beyond the end: nothing.
  ASSERT_EQ(disk.seek(handle, 100), 0);
  // Seeking past the end is no error in itself; the read is what reports it. The count held 2 from
  // the read before, so the 0 below shows that it was set anew.
  EXPECT_EQ(disk.read(handle, buffer, got), kReadPastEnd);
  EXPECT_EQ(got, 0u);
  // A file opened for reading takes no writes.
  EXPECT_EQ(disk.write(handle, view(bytesOf("x"))), kAccessDenied);
  EXPECT_EQ(disk.close(handle), 0);
  EXPECT_EQ(disk.contents("DATA\\USERS.DAT"), bytesOf("abcdef"));
}

// Traces one file through two writes. XY at offset 2 replaces c and d and gives abXYef. The file
// then ends at 6, so Z at offset 8 leaves offsets 6 and 7 as zeros and makes the size 9.
TEST_F(MemoryDiskTest, WritesOverwriteExtendAndFillAGapWithZeros) {
  const FileHandle handle = openOrFail("data\\users.dat");
  ASSERT_EQ(disk.seek(handle, 2), 0);
  ASSERT_EQ(disk.write(handle, view(bytesOf("XY"))), 0);
  ASSERT_EQ(disk.seek(handle, 8), 0);
  ASSERT_EQ(disk.write(handle, view(bytesOf("Z"))), 0);
  std::uint64_t size = 0;
  ASSERT_EQ(disk.size(handle, size), 0);
  EXPECT_EQ(size, 9u);
  ASSERT_EQ(disk.flush(handle), 0);
  ASSERT_EQ(disk.close(handle), 0);
  EXPECT_EQ(disk.contents("DATA\\USERS.DAT"), (Bytes{'a', 'b', 'X', 'Y', 'e', 'f', 0, 0, 'Z'}));
}

// A write at an offset puts its bytes there, past a gap of zeros, and leaves the position for the
// next write at the position; a reservation sets room aside and is no part of the file.
TEST_F(MemoryDiskTest, AWriteAtAnOffsetLeavesThePositionAndAReservationIsNoData) {
  FileHandle handle = kNotOpen;
  ASSERT_EQ(disk.create("DATA\\USERS.TMP", "DATA\\USERS.DAT", handle), 0);
  // Reserving 100 bytes on a new file changes only what reserved reports; the file still has no
  // bytes. Code that took the reservation for the size would read data that was never written.
  ASSERT_EQ(disk.reserve(handle, 100), 0);
  EXPECT_EQ(disk.reserved("DATA\\USERS.TMP"), 100u);
  EXPECT_EQ(disk.contents("DATA\\USERS.TMP"), Bytes{});
  // The position is 2 after this write. The write at 5 gives a, b, three zeros, X, Y, and the
  // write at 1 turns b into Q. Neither moves the position, so c lands at offset 2, on the first
  // zero, and not after Q's or Y's place by chance of the last write.
  ASSERT_EQ(disk.write(handle, view(bytesOf("ab"))), 0);
  ASSERT_EQ(disk.writeAt(handle, 5, view(bytesOf("XY"))), 0);
  ASSERT_EQ(disk.writeAt(handle, 1, view(bytesOf("Q"))), 0);
  ASSERT_EQ(disk.write(handle, view(bytesOf("c"))), 0);
  ASSERT_EQ(disk.startWriteback(handle, 0, 7), 0);
  // From here the two views of the file differ: contents already shows the seven bytes, while
  // durableFiles lists the name with no bytes. The create was durable at once, the written data is
  // not.
  EXPECT_EQ(disk.contents("DATA\\USERS.TMP"), (Bytes{'a', 'Q', 'c', 0, 0, 'X', 'Y'}));
  // Started writeback makes nothing durable; the close does.
  EXPECT_EQ(disk.durableFiles().at("DATA\\USERS.TMP"), Bytes{});
  ASSERT_EQ(disk.close(handle), 0);
  EXPECT_EQ(disk.durableFiles().at("DATA\\USERS.TMP"), (Bytes{'a', 'Q', 'c', 0, 0, 'X', 'Y'}));

  // On a file opened for reading: no writes, no reservation, no writeback; its cache may go.
  const FileHandle reading = openOrFail("DATA\\USERS.DAT", OpenMode::Read);
  EXPECT_EQ(disk.writeAt(reading, 0, view(bytesOf("x"))), kAccessDenied);
  EXPECT_EQ(disk.reserve(reading, 10), kAccessDenied);
  EXPECT_EQ(disk.startWriteback(reading, 0, 1), kAccessDenied);
  EXPECT_EQ(disk.dropCache(reading, 0, 6), 0);
  EXPECT_EQ(disk.close(reading), 0);
  EXPECT_EQ(disk.contents("DATA\\USERS.DAT"), bytesOf("abcdef"));
  // The refused reservation of 10 left nothing behind, so an error from reserve means that no room
  // was set aside.
  EXPECT_EQ(disk.reserved("DATA\\USERS.DAT"), 0u);
}

TEST_F(MemoryDiskTest, CreateMakesAnExistingNameAnewAndKeepsItsLetters) {
  FileHandle handle = kNotOpen;
  // The name is found without regard to case, and the file keeps the spelling it had. Taking over
  // the letters given here would make fileNames list DATA\USERS.dat.
  ASSERT_EQ(disk.create("data\\USERS.dat", "", handle), 0);
  ASSERT_EQ(disk.write(handle, view(bytesOf("new"))), 0);
  ASSERT_EQ(disk.close(handle), 0);
  EXPECT_THAT(disk.fileNames(), ElementsAre("DATA\\USERS.DAT", "QUORVEX.CFG"));
  EXPECT_EQ(disk.contents("DATA\\USERS.DAT"), bytesOf("new"));
}

TEST_F(MemoryDiskTest, NewNamesKeepTheirLettersInTheDirectoryFound) {
  FileHandle handle = kNotOpen;
  ASSERT_EQ(disk.create("data\\Users.Tmp", "", handle), 0);
  ASSERT_EQ(disk.close(handle), 0);
  // The two parts of a new name are treated differently. The directory is found as NODE and keeps
  // its own letters, while the last name is new and stays as given, so the result is
  // NODE\Moved.Dat and not node\Moved.Dat.
  ASSERT_EQ(disk.rename("data\\Users.Tmp", "node\\Moved.Dat", false), 0);
  EXPECT_THAT(disk.fileNames(), ElementsAre("DATA\\USERS.DAT", "NODE\\Moved.Dat", "QUORVEX.CFG"));
  EXPECT_TRUE(disk.hasFile("NODE\\MOVED.DAT"));
}

TEST_F(MemoryDiskTest, RenameWithoutReplaceFailsOnATakenNameAndChangesNothing) {
  disk.addFile("DATA\\USERS.TMP", bytesOf("converted"));
  // The target is spelled in other letters, which shows that a name counts as taken whatever its
  // case.
  EXPECT_EQ(disk.rename("DATA\\USERS.TMP", "data\\users.dat", false), kAccessDenied);
  EXPECT_EQ(disk.contents("DATA\\USERS.DAT"), bytesOf("abcdef"));
  EXPECT_EQ(disk.contents("DATA\\USERS.TMP"), bytesOf("converted"));
  // A file's own name counts as taken too. Without replace, renaming a file to itself is therefore
  // an error; with replace, as the next test shows, it succeeds and changes nothing.
  EXPECT_EQ(disk.rename("DATA\\USERS.TMP", "DATA\\USERS.TMP", false), kAccessDenied);
}

TEST_F(MemoryDiskTest, RenameWithReplaceTakesOverTheTargetAndItsName) {
  disk.addFile("DATA\\USERS.TMP", bytesOf("converted"));
  // The bytes come from the source and the spelling from the file replaced: the target is given in
  // small letters here, but the list below still shows DATA\USERS.DAT.
  ASSERT_EQ(disk.rename("data\\users.tmp", "data\\users.dat", true), 0);
  EXPECT_THAT(disk.fileNames(), ElementsAre("DATA\\USERS.DAT", "QUORVEX.CFG"));
  EXPECT_EQ(disk.contents("DATA\\USERS.DAT"), bytesOf("converted"));
  // No flush or close came before this, yet the new bytes are durable. Files put in by addFile
  // count as synced, and a rename is durable as soon as it returns.
  EXPECT_THAT(disk.durableFiles(), ElementsAre(Pair("DATA\\USERS.DAT", bytesOf("converted")),
                                               Pair("QUORVEX.CFG", bytesOf("cfg"))));
  // Onto itself: nothing happens.
  EXPECT_EQ(disk.rename("DATA\\USERS.DAT", "data\\users.dat", true), 0);
  EXPECT_EQ(disk.contents("DATA\\USERS.DAT"), bytesOf("converted"));
}

TEST_F(MemoryDiskTest, EraseRemovesTheFileAndCheckErasableDoesNot) {
  ASSERT_EQ(disk.checkErasable("data\\users.dat"), 0);
  EXPECT_TRUE(disk.hasFile("DATA\\USERS.DAT"));
  ASSERT_EQ(disk.erase("data\\users.dat"), 0);
  EXPECT_FALSE(disk.hasFile("DATA\\USERS.DAT"));
  // The name table shows erase giving 5 for this file. Clearing the flag is all it takes for the
  // same call to succeed, so the flag was the only obstacle.
  disk.setReadOnly("QUORVEX.CFG", false);
  EXPECT_EQ(disk.erase("QUORVEX.CFG"), 0);
  EXPECT_TRUE(disk.fileNames().empty());
}

TEST_F(MemoryDiskTest, EveryCallCountsAsOneOperation) {
  // The fixture has already filled the disk by now, so the 0 shows that setting up files and
  // directories is not counted. Fault counts can rely on that and start from the first real call.
  EXPECT_EQ(disk.operations(), 0u);
  FileHandle handle = kNotOpen;
  disk.open("NONE.DAT", OpenMode::Read, handle);  // fails, but counts
  disk.close(kNotOpen);
  disk.checkErasable("QUORVEX.CFG");
  EXPECT_EQ(disk.operations(), 3u);
  EXPECT_FALSE(disk.faultStruck());
}

// Each case fails one operation of the same little pass and lists what every step of it gives.
struct FaultCase {
  const char* what;
  // Its values are, in order: which matching operation to strike, the error to return, the kind of
  // operation, a file name to match, and whether to crash instead. A kind of nullopt matches
  // operations of all kinds, and a count of 0 strikes nothing.
  DiskFault fault;
  // One result per step, in the order of the pass, so the index is the step number.
  std::vector<int> expected;
};

// Calls on a handle match by the name of its file, and a rename matches by either of its names.
// The fifth operation on S is thus the rename: open, two reads and close come before it. When the
// create of T fails, t stays kNotOpen, so steps 3, 5 and 7 give 103 and the rename finds no source
// and gives 2.
TEST(MemoryDiskFaultTest, TheFaultStrikesTheNthMatchingOperationOnce) {
  // The pass: 0 open S, 1 create T, 2 read S, 3 write T, 4 read S, 5 write T, 6 close S, 7 close T,
  // 8 rename T to S.
  const std::vector<FaultCase> cases = {
      {"third operation", {3, 5, std::nullopt, "", false}, {0, 0, 5, 0, 0, 0, 0, 0, 0}},
      {"second read", {2, 5, DiskOp::Read, "", false}, {0, 0, 0, 0, 5, 0, 0, 0, 0}},
      {"first operation on T", {1, 5, std::nullopt, "data\\a.tmp", false}, {0, 5, 0, 103, 0, 103, 0, 103, 2}},
      {"second write to T", {2, 5, DiskOp::Write, "DATA\\A.TMP", false}, {0, 0, 0, 0, 0, 5, 0, 0, 0}},
      {"close of T by its name", {1, 5, DiskOp::Close, "DATA\\A.TMP", false}, {0, 0, 0, 0, 0, 0, 0, 5, 0}},
      {"rename matched by its source", {1, 5, DiskOp::Rename, "data\\a.tmp", false}, {0, 0, 0, 0, 0, 0, 0, 0, 5}},
      {"rename matched by its target", {1, 5, DiskOp::Rename, "DATA\\A.DAT", false}, {0, 0, 0, 0, 0, 0, 0, 0, 5}},
      {"fifth operation on S", {5, 5, std::nullopt, "DATA\\A.DAT", false}, {0, 0, 0, 0, 0, 0, 0, 0, 5}},
      {"no such operation", {1, 5, DiskOp::Erase, "", false}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"no fault", {0, 5, std::nullopt, "", false}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const FaultCase& c : cases) {
    MemoryDisk disk;
    disk.addFile("DATA\\A.DAT", bytesOf("1234"));
    // Comes after addFile, which does not count, so operation number 1 is the open in step 0.
    disk.injectFault(c.fault);
    // Both must start as kNotOpen: if the create fails, the later steps on t have to meet a handle
    // that is not open to give the 103 the table lists.
    FileHandle s = kNotOpen, t = kNotOpen;
    Bytes record(2);
    std::size_t got = 0;
    // The steps capture by reference and run later, in the loop below. That way the reads and
    // writes see the handles that the first two steps stored.
    const std::vector<std::function<int()>> steps = {
        [&] { return disk.open("DATA\\A.DAT", OpenMode::ReadWrite, s); },
        [&] { return disk.create("DATA\\A.TMP", "", t); },
        [&] { return disk.read(s, record, got); },
        [&] { return disk.write(t, view(record)); },
        [&] { return disk.read(s, record, got); },
        [&] { return disk.write(t, view(record)); },
        [&] { return disk.close(s); },
        [&] { return disk.close(t); },
        [&] { return disk.rename("DATA\\A.TMP", "DATA\\A.DAT", true); },
    };
    std::vector<int> errors;
    // Goes on after an error, so the list has nine results in all cases and shows the knock-on
    // errors as well as the fault itself.
    for (const auto& step : steps) errors.push_back(step());
    EXPECT_EQ(errors, c.expected) << c.what;
    // 5 is the number the table injects, and no step gives it for another reason; 103 and 2 are
    // only consequences. A 5 in the expected list therefore means that the fault struck. A new
    // case with a different error number would need this line changed.
    const bool strikes = std::count(c.expected.begin(), c.expected.end(), 5) != 0;
    EXPECT_EQ(disk.faultStruck(), strikes) << c.what;
    EXPECT_EQ(disk.operations(), steps.size()) << c.what;
    // Holds in the case where the close of T fails as well, because a failed close still gives up
    // its handle.
    EXPECT_EQ(disk.openHandles(), 0u) << c.what;
  }
}

// The injected error is 2, which these calls would not give by themselves since A.DAT exists.
// Getting 2 shows that the fault was returned, and the checks after the call show that the work
// behind it was left undone.
TEST(MemoryDiskFaultTest, AFailedOperationIsNotPerformed) {
  const std::vector<std::pair<DiskOp, std::function<void(MemoryDisk&)>>> cases = {
      {DiskOp::Erase, [](MemoryDisk& d) { EXPECT_EQ(d.erase("A.DAT"), 2); }},
      {DiskOp::Rename, [](MemoryDisk& d) { EXPECT_EQ(d.rename("A.DAT", "B.DAT", true), 2); }},
      {DiskOp::Create, [](MemoryDisk& d) {
         FileHandle h = 0;
         EXPECT_EQ(d.create("A.DAT", "", h), 2);
         EXPECT_EQ(h, kNotOpen);
       }},
      {DiskOp::Write, [](MemoryDisk& d) {
         FileHandle h = kNotOpen;
         // ASSERT leaves only this lambda when it fails, not the test, so the loop still makes its
         // checks and goes on to the next case.
         ASSERT_EQ(d.open("A.DAT", OpenMode::ReadWrite, h), 0);
         EXPECT_EQ(d.write(h, view(bytesOf("xy"))), 2);
         EXPECT_EQ(d.close(h), 0);
       }},
      {DiskOp::Seek, [](MemoryDisk& d) {
         FileHandle h = kNotOpen;
         ASSERT_EQ(d.open("A.DAT", OpenMode::ReadWrite, h), 0);
         // The read after this tells whether the position moved: it gives 1 from offset 0, where a
         // seek that was carried out would give 4 from offset 3.
         EXPECT_EQ(d.seek(h, 3), 2);
         Bytes b(1);
         std::size_t got = 0;
         EXPECT_EQ(d.read(h, b, got), 0);
         EXPECT_EQ(b, bytesOf("1"));  // still at the start
         EXPECT_EQ(d.close(h), 0);
       }},
  };
  for (const auto& [op, run] : cases) {
    MemoryDisk disk;
    disk.addFile("A.DAT", bytesOf("1234"));
    // Strikes the first operation of the given kind only, so the open and close around a write or
    // seek go through.
    disk.injectFault({1, 2, op, "", false});
    run(disk);
    EXPECT_TRUE(disk.faultStruck()) << diskOpName(op);
    EXPECT_THAT(disk.fileNames(), ElementsAre("A.DAT")) << diskOpName(op);
    EXPECT_EQ(disk.contents("A.DAT"), bytesOf("1234")) << diskOpName(op);
  }
}

TEST(MemoryDiskFaultTest, AFailedReadWith100DeliversAShortRead) {
  MemoryDisk disk;
  disk.addFile("A.DAT", bytesOf("abcdefgh"));
  // The file has eight bytes and the read asks for six, so without the fault it would be a full
  // read. The short read comes from the fault alone.
  disk.injectFault({1, kReadPastEnd, DiskOp::Read, "", false});
  FileHandle h = kNotOpen;
  ASSERT_EQ(disk.open("A.DAT", OpenMode::Read, h), 0);
  Bytes buffer = bytesOf("------");
  std::size_t got = 0;
  EXPECT_EQ(disk.read(h, buffer, got), kReadPastEnd);
  // With this error number the fault still delivers data: three of the six bytes arrive and the
  // rest of the buffer keeps its dashes. A caller has to go by the count and not by the error
  // alone.
  EXPECT_EQ(got, 3u);
  EXPECT_EQ(buffer, bytesOf("abc---"));
  // The next read goes on after the bytes delivered.
  Bytes next(2);
  EXPECT_EQ(disk.read(h, next, got), 0);
  EXPECT_EQ(next, bytesOf("de"));
  EXPECT_EQ(disk.close(h), 0);
}

TEST(MemoryDiskFaultTest, AFailedWriteWith101WritesPartOfTheBytes) {
  MemoryDisk disk;
  disk.injectFault({2, kDiskWriteFailed, DiskOp::Write, "", false});
  FileHandle h = kNotOpen;
  ASSERT_EQ(disk.create("A.DAT", "", h), 0);
  ASSERT_EQ(disk.write(h, view(bytesOf("1234"))), 0);
  // Three of the six bytes reach the file, which ends as 1234abc, seven bytes long. This goes with
  // kDiskWriteFailed; a write failed with another number, as in the test of operations not
  // performed, leaves the file as it was.
  EXPECT_EQ(disk.write(h, view(bytesOf("abcdef"))), kDiskWriteFailed);
  EXPECT_EQ(disk.close(h), 0);
  EXPECT_EQ(disk.contents("A.DAT"), bytesOf("1234abc"));
}

// The operations the data-file pass added strike as faults by their kind, a write at an offset as a
// write; a failed one changes nothing but what a short write puts on the disk.
TEST(MemoryDiskFaultTest, ReservationsWritesAtAnOffsetAndHintsFailByTheirKind) {
  struct Case {
    DiskOp op;
    int error;
    Bytes after;            // the file after the steps
    // Room still set aside for A.DAT after its handle is closed: 64 when the reservation went
    // through, 0 when it was the call that failed.
    std::uint64_t reserved;
  };
  // The file starts as two dashes and the steps write abcdef at offset 2, so a full write gives
  // --abcdef. A write cut short gives --abc, and one that is denied leaves --. The last two rows
  // show that a failed hint costs no data.
  const Case cases[] = {
      {DiskOp::Reserve, kDiskWriteFailed, bytesOf("--abcdef"), 0},
      {DiskOp::Write, kDiskWriteFailed, bytesOf("--abc"), 64},
      {DiskOp::Write, kAccessDenied, bytesOf("--"), 64},
      {DiskOp::Writeback, kReadPastEnd, bytesOf("--abcdef"), 64},
      {DiskOp::DropCache, kAccessDenied, bytesOf("--abcdef"), 64},
  };
  for (const Case& c : cases) {
    MemoryDisk disk;
    disk.addFile("A.DAT", bytesOf("--"));
    // The second of its kind: the first, on another handle, goes through.
    disk.injectFault({2, c.error, c.op, "", false});
    FileHandle other = kNotOpen;
    FileHandle h = kNotOpen;
    ASSERT_EQ(disk.create("B.TMP", "", other), 0);
    ASSERT_EQ(disk.reserve(other, 1), 0);
    ASSERT_EQ(disk.writeAt(other, 0, view(bytesOf("b"))), 0);
    ASSERT_EQ(disk.startWriteback(other, 0, 1), 0);
    ASSERT_EQ(disk.dropCache(other, 0, 1), 0);
    ASSERT_EQ(disk.open("A.DAT", OpenMode::ReadWrite, h), 0);
    // Values in a braced list are evaluated from left to right, so the reservation comes before
    // the write and the hints after it. As arguments of an ordinary function call they would have
    // no fixed order.
    const std::vector<int> errors = {disk.reserve(h, 64), disk.writeAt(h, 2, view(bytesOf("abcdef"))),
                                     disk.startWriteback(h, 2, 6), disk.dropCache(h, 0, 8)};
    // Exactly one of the four calls reports the error: the fault strikes once and the steps after
    // it are carried on.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), c.error), 1) << diskOpName(c.op);
    EXPECT_TRUE(disk.faultStruck()) << diskOpName(c.op);
    EXPECT_EQ(disk.close(h), 0);
    EXPECT_EQ(disk.close(other), 0);
    EXPECT_EQ(disk.contents("A.DAT"), c.after) << diskOpName(c.op);
    EXPECT_EQ(disk.reserved("A.DAT"), c.reserved) << diskOpName(c.op);
  }
}

TEST(MemoryDiskFaultTest, AFailedCloseFreesTheHandleButLeavesTheWritesUnsynced) {
  MemoryDisk disk;
  disk.injectFault({1, kDiskWriteFailed, DiskOp::Close, "", false});
  FileHandle h = kNotOpen;
  ASSERT_EQ(disk.create("A.DAT", "", h), 0);
  ASSERT_EQ(disk.write(h, view(bytesOf("1234"))), 0);
  EXPECT_EQ(disk.close(h), kDiskWriteFailed);
  EXPECT_EQ(disk.openHandles(), 0u);
  // The failed close already gave up the handle, so closing again cannot repair it. The data stays
  // readable through contents, but only the empty file from the create is durable.
  EXPECT_EQ(disk.close(h), kFileNotOpen);
  EXPECT_EQ(disk.contents("A.DAT"), bytesOf("1234"));
  EXPECT_THAT(disk.durableFiles(), ElementsAre(Pair("A.DAT", Bytes{})));
}

// Takes four files to different stages before the crash: A is synced and renamed, B is renamed
// without a sync, C is synced but not yet renamed, D is neither. The fault names C's temporary
// file, so the renames of A and B, which are of the same kind, pass it by.
TEST(MemoryDiskCrashTest, TheDiskKeepsSyncedFilesAndCompletedRenamesOnly) {
  MemoryDisk disk;
  disk.addFile("DATA\\A.DAT", bytesOf("old-a"));
  disk.addFile("DATA\\B.DAT", bytesOf("old-b"));
  disk.addFile("DATA\\C.DAT", bytesOf("old-c"));
  // Crash at the rename of C's temporary file.
  disk.injectFault({1, 0, DiskOp::Rename, "DATA\\C.TMP", true});

  FileHandle h = kNotOpen;
  // A: written, closed (synced) and renamed over the original.
  ASSERT_EQ(disk.create("DATA\\A.TMP", "", h), 0);
  ASSERT_EQ(disk.write(h, view(bytesOf("new-a"))), 0);
  ASSERT_EQ(disk.close(h), 0);
  ASSERT_EQ(disk.rename("DATA\\A.TMP", "DATA\\A.DAT", true), 0);
  // B: renamed while still open, its writes never synced.
  FileHandle b = kNotOpen;
  ASSERT_EQ(disk.create("DATA\\B.TMP", "", b), 0);
  ASSERT_EQ(disk.write(b, view(bytesOf("new-b"))), 0);
  // The rename is durable at once but the bytes are not, so after the crash B.DAT is empty: the
  // old contents are gone and the new ones never arrived. A file has to be flushed or closed
  // before it is renamed over another.
  ASSERT_EQ(disk.rename("DATA\\B.TMP", "DATA\\B.DAT", true), 0);
  // C: written and synced, but the crash strikes its rename.
  ASSERT_EQ(disk.create("DATA\\C.TMP", "", h), 0);
  ASSERT_EQ(disk.write(h, view(bytesOf("new-c"))), 0);
  ASSERT_EQ(disk.close(h), 0);
  // A file left half written.
  FileHandle d = kNotOpen;
  ASSERT_EQ(disk.create("DATA\\D.TMP", "", d), 0);
  ASSERT_EQ(disk.write(d, view(bytesOf("lost"))), 0);

  const std::uint64_t before = disk.operations();
  // The rename that crashes is not carried out, so C.DAT keeps its old bytes and C.TMP its new
  // ones. Both survive, and the replacement could still be completed from them.
  EXPECT_THROW(disk.rename("DATA\\C.TMP", "DATA\\C.DAT", true), DiskCrash);
  EXPECT_TRUE(disk.faultStruck());

  // Reading the durable files works after the crash and throws nothing, since it looks at the disk
  // from outside and is no operation on it.
  EXPECT_THAT(disk.durableFiles(), ElementsAre(Pair("DATA\\A.DAT", bytesOf("new-a")),
                                               Pair("DATA\\B.DAT", Bytes{}),
                                               Pair("DATA\\C.DAT", bytesOf("old-c")),
                                               Pair("DATA\\C.TMP", bytesOf("new-c")),
                                               Pair("DATA\\D.TMP", Bytes{})));

  // The disk is dead: every operation throws again and changes nothing.
  std::size_t got = 0;
  Bytes buffer(1);
  EXPECT_THROW(disk.close(d), DiskCrash);
  EXPECT_THROW(disk.close(b), DiskCrash);
  EXPECT_THROW(disk.open("DATA\\A.DAT", OpenMode::Read, h), DiskCrash);
  EXPECT_THROW(disk.create("DATA\\E.TMP", "", h), DiskCrash);
  EXPECT_THROW(disk.read(d, buffer, got), DiskCrash);
  EXPECT_THROW(disk.write(d, view(buffer)), DiskCrash);
  EXPECT_THROW(disk.flush(d), DiskCrash);
  EXPECT_THROW(disk.seek(d, 0), DiskCrash);
  std::uint64_t size = 0;
  EXPECT_THROW(disk.size(d, size), DiskCrash);
  EXPECT_THROW(disk.erase("DATA\\A.DAT"), DiskCrash);
  EXPECT_THROW(disk.checkErasable("DATA\\A.DAT"), DiskCrash);
  EXPECT_THROW(disk.rename("DATA\\C.TMP", "DATA\\C.DAT", true), DiskCrash);
  EXPECT_EQ(disk.durableFiles().at("DATA\\D.TMP"), Bytes{});
  EXPECT_EQ(disk.durableFiles().at("DATA\\C.DAT"), bytesOf("old-c"));
  // Only the rename that crashed was counted. The twelve calls that threw after it add nothing.
  EXPECT_EQ(disk.operations(), before + 1);
}

// A second name of a file: a link shares the one file (no byte copied), a copy is a file of its own,
// and whatever later takes the first name (a rename over it, a file made anew under it) leaves the
// second name holding the old bytes.
TEST(MemoryDiskLinkTest, ALinkSharesTheFileACopyDoesNotAndEitherOutlivesTheReplacedName) {
  for (bool links : {true, false}) {
    SCOPED_TRACE(links ? "a file system with links" : "one without");
    MemoryDisk disk;
    disk.setHardLinks(links);
    disk.addFile("DATA\\USERS.DAT", bytesOf("old-users"));
    disk.addFile("QUORVEX.CFG", bytesOf("old-cfg"));
    disk.addDirectory("OLD");
    // The starting values here and at made are each the wrong answer for one of the two rounds,
    // Copy when links are on and Link when they are off, so a call that failed to set them would
    // be noticed.
    Duplication way = Duplication::Copy;
    ASSERT_EQ(disk.checkDuplicate("DATA\\USERS.DAT", "OLD\\USERS.DAT", way), 0);
    EXPECT_EQ(way, links ? Duplication::Link : Duplication::Copy);
    Duplication made = Duplication::Link;
    ASSERT_EQ(disk.duplicate("DATA\\USERS.DAT", "OLD\\USERS.DAT", "", true, made), 0);
    // checkDuplicate only foretells the way and duplicate takes it; a caller that plans by the
    // first relies on the two agreeing.
    EXPECT_EQ(made, way);
    EXPECT_EQ(disk.sameFile("DATA\\USERS.DAT", "OLD\\USERS.DAT"), links);
    // The nine bytes are the length of old-users. The check has to stand before the next
    // duplicate, which copies in both rounds and would raise the count.
    EXPECT_EQ(disk.copiedBytes(), links ? 0u : 9u);
    // With mayLink false a copy is made even where links are to be had, so the two names never
    // share a file.
    ASSERT_EQ(disk.duplicate("QUORVEX.CFG", "OLD\\QUORVEX.CFG", "", /*mayLink=*/false, made), 0);
    EXPECT_EQ(made, Duplication::Copy);
    EXPECT_FALSE(disk.sameFile("QUORVEX.CFG", "OLD\\QUORVEX.CFG"));

    FileHandle h = kNotOpen;
    ASSERT_EQ(disk.create("DATA\\USERS.TMP", "DATA\\USERS.DAT", h), 0);
    ASSERT_EQ(disk.write(h, view(bytesOf("new-users"))), 0);
    ASSERT_EQ(disk.close(h), 0);
    ASSERT_EQ(disk.rename("DATA\\USERS.TMP", "DATA\\USERS.DAT", true), 0);
    // This file is made anew under its own name, without a temporary file and a rename. Its second
    // name still holds old-cfg afterwards because it is a file of its own.
    ASSERT_EQ(disk.create("QUORVEX.CFG", "", h), 0);
    ASSERT_EQ(disk.write(h, view(bytesOf("new-cfg"))), 0);
    ASSERT_EQ(disk.close(h), 0);
    EXPECT_THAT(disk.durableFiles(),
                ElementsAre(Pair("DATA\\USERS.DAT", bytesOf("new-users")), Pair("OLD\\QUORVEX.CFG", bytesOf("old-cfg")),
                            Pair("OLD\\USERS.DAT", bytesOf("old-users")), Pair("QUORVEX.CFG", bytesOf("new-cfg"))));
  }
}

// The outside directory is where placeOutside() says, in the disk's one tree; a directory of the tree
// can be a file system of its own, which takes no link from another and tells its own room.
TEST(MemoryDiskLinkTest, TheOutsideDirectoryLiesWherePlacedAndOtherFileSystemsGetCopies) {
  MemoryDisk disk;
  disk.addFile("DATA\\USERS.DAT", bytesOf("users"));
  // The new file system allows links itself, so the copies expected below come only from crossing
  // between two file systems. Its free bytes are an easily recognised number that room has to give
  // back.
  disk.mountFileSystem("MNT", {.freeBytes = 12345, .hardLinks = true});
  std::uint64_t entries = 7;
  // The same call tells two states apart: 3 while the outside directory has no place, and 2 once
  // it has one but has not been made.
  EXPECT_EQ(disk.countEntries(":", entries), 3) << "not placed yet";
  disk.placeOutside("/mnt/old/");
  EXPECT_EQ(disk.countEntries(":", entries), 2);
  ASSERT_EQ(disk.makeDirectory(":"), 0);
  ASSERT_EQ(disk.makeDirectory(":\\DATA"), 0);
  EXPECT_TRUE(disk.hasDirectory("MNT\\OLD\\DATA"));
  ASSERT_EQ(disk.countEntries(":", entries), 0);
  // Directories count as entries too: the one found here is DATA, made just above.
  EXPECT_EQ(entries, 1u);
  Duplication way = Duplication::Link;
  ASSERT_EQ(disk.checkDuplicate("DATA\\USERS.DAT", ":\\DATA\\USERS.DAT", way), 0);
  EXPECT_EQ(way, Duplication::Copy);
  ASSERT_EQ(disk.duplicate("DATA\\USERS.DAT", ":\\DATA\\USERS.DA$", "", true, way), 0);
  EXPECT_EQ(way, Duplication::Copy);
  // The copy is first made under a provisional name and gets its final name only now, so the final
  // name never stands for a file that is half copied.
  ASSERT_EQ(disk.renameAsIs(":\\DATA\\USERS.DA$", ":\\DATA\\USERS.DAT"), 0);
  EXPECT_EQ(disk.contents("MNT\\OLD\\DATA\\USERS.DAT"), bytesOf("users"));
  EXPECT_EQ(disk.contents(":\\DATA\\USERS.DAT"), bytesOf("users"));
  DiskRoom room;
  // Below the outside directory room answers although NODE is missing there, so space can be asked
  // for before the directories are made. In the game directory the name table expects 3 for a
  // missing directory.
  ASSERT_EQ(disk.room(":\\NODE\\ONLINERS.DA$", "", room), 0) << "room below a directory not made yet";
  EXPECT_EQ(room.freeBytes, 12345u);
  EXPECT_EQ(room.fileSystem, 1u);
  EXPECT_EQ(disk.removeDirectory(":"), 5) << "it holds DATA";
  // A relative place lies below the game directory.
  disk.placeOutside("BAK");
  // Placing again moves what the colon stands for. BAK has not been made yet, hence 2, although
  // the earlier outside directory still holds its files.
  EXPECT_EQ(disk.countEntries(":", entries), 2);
  ASSERT_EQ(disk.makeDirectory(":"), 0);
  ASSERT_EQ(disk.duplicate("DATA\\USERS.DAT", ":\\USERS.DAT", "", true, way), 0);
  // BAK lies in the same file system as DATA, so the same call that had to copy before can link
  // now.
  EXPECT_EQ(way, Duplication::Link);
  EXPECT_TRUE(disk.sameFile("BAK\\USERS.DAT", "DATA\\USERS.DAT"));
}

TEST(MemoryDiskCrashTest, ACrashAtAWriteOrCloseLosesTheUnsyncedBytes) {
  for (DiskOp op : {DiskOp::Write, DiskOp::Close, DiskOp::Reserve, DiskOp::Writeback, DiskOp::DropCache}) {
    MemoryDisk disk;
    disk.addFile("QUORVEX.CFG", bytesOf("old"));
    // For Write the first match is the write of new, which has to go through, so the crash waits
    // for the second. The other kinds occur once and crash on that first call.
    disk.injectFault({op == DiskOp::Write ? 2u : 1u, 0, op, "", true});
    FileHandle h = kNotOpen;
    ASSERT_EQ(disk.open("QUORVEX.CFG", OpenMode::ReadWrite, h), 0);
    ASSERT_EQ(disk.write(h, view(bytesOf("new"))), 0);
    switch (op) {
      // A crashing write puts down none of its bytes: contents stays new and does not become
      // newmore, unlike the short write that kDiskWriteFailed leaves behind.
      case DiskOp::Write: EXPECT_THROW(disk.writeAt(h, 3, view(bytesOf("more"))), DiskCrash); break;
      case DiskOp::Reserve: EXPECT_THROW(disk.reserve(h, 1000), DiskCrash); break;
      case DiskOp::Writeback: EXPECT_THROW(disk.startWriteback(h, 0, 3), DiskCrash); break;
      case DiskOp::DropCache: EXPECT_THROW(disk.dropCache(h, 0, 3), DiskCrash); break;
      // Stands for DiskOp::Close, the one kind in the list without a label of its own. A kind
      // added to the list needs a label, or it would be tested as a close.
      default: EXPECT_THROW(disk.close(h), DiskCrash); break;
    }
    EXPECT_EQ(disk.contents("QUORVEX.CFG"), bytesOf("new")) << diskOpName(op);
    // In none of the five cases was the write of new synced, so the old bytes are what survives.
    // Even a crash in the close itself comes before the sync.
    EXPECT_THAT(disk.durableFiles(), ElementsAre(Pair("QUORVEX.CFG", bytesOf("old")))) << diskOpName(op);
  }
}

}  // namespace
}  // namespace quorvex
