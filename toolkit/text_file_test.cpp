/*
 * Checks the line reader and the line writer against a disk held in memory, whose files are filled
 * and looked at directly. The reader's table runs through readAll at several chunk sizes, because
 * the lines found must not depend on where one read stops and the next begins. The fixture's tests
 * mostly plant a fault on the disk first, then compare the error number and the lines that were
 * complete before it. The writer's bytes are taken from the disk after a flush, since lines
 * shorter than a chunk wait in its buffer until then.
 */
#include "toolkit/text_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/memory_disk.h"

using namespace quorvex::testsupport;

namespace quorvex {
namespace {

using Lines = std::vector<std::string>;

// Reads every line of `bytes` with the given chunk size; fails the test on any error.
Lines readAll(const Bytes& bytes, std::size_t chunk) {
  MemoryDisk disk;
  disk.addFile("IN.CFG", bytes);
  FileHandle handle = kNotOpen;
  EXPECT_EQ(disk.open("IN.CFG", OpenMode::Read, handle), 0);
  LineReader reader(disk, handle, chunk);
  Lines lines;
  for (;;) {
    // Stays false if atEnd fails, so the loop then goes on to readLine and is stopped by the line
    // count below.
    bool end = false;
    EXPECT_EQ(reader.atEnd(end), 0);
    if (end) break;
    std::string line;
    EXPECT_EQ(reader.readLine(line), 0);
    lines.push_back(line);
    // Every line read takes at least one byte from the file, so there can't be more lines than
    // bytes: "\n" is one byte and one line. A reader that stops moving forward would pass this
    // bound and fail the test instead of running for good.
    if (lines.size() > bytes.size() + 1) {
      ADD_FAILURE() << "the reader does not come to an end";
      break;
    }
  }
  disk.close(handle);
  return lines;
}

struct ReadCase {
  const char* name;
  std::string bytes;
  Lines lines;
};

TEST(LineReader, SplitsLinesAtEveryLineEndAndStopsAtCtrlZ) {
  const std::vector<ReadCase> cases = {
      {"empty file", "", {}},
      {"CR LF", "A\r\nB\r\n", {"A", "B"}},
      {"bare LF", "A\nB\n", {"A", "B"}},
      {"bare CR", "A\rB\r", {"A", "B"}},
      {"last line without line end", "A\r\nB", {"A", "B"}},
      {"mixed ends", "A\nB\r\nC\rD", {"A", "B", "C", "D"}},
      {"empty lines", "\r\n\r\n", {"", ""}},
      {"LF then CR LF is two ends", "A\n\r\nB", {"A", "", "B"}},
      {"CR CR is two ends", "A\r\rB", {"A", "", "B"}},
      {"LF CR is two ends", "A\n\rB", {"A", "", "B"}},
      {"a single line end", "\n", {""}},
      {"Ctrl-Z after a line", "A\r\n\x1A" "B\r\n", {"A"}},
      {"Ctrl-Z inside a line ends it", "AB\x1A" "CD\r\n", {"AB"}},
      {"Ctrl-Z only", "\x1A", {}},
      {"Ctrl-Z behind a CR", "A\r\x1A\n", {"A"}},
      {"other bytes kept", std::string("x\0y\t\xE9\x7F", 6) + "\r\n", {std::string("x\0y\t\xE9\x7F", 6)}},
  };
  // Small chunks put the two halves of a line end into different reads. With 2, "A\r\nB\r\n"
  // arrives as "A\r", "\nB" and "\r\n", so the first line feed must be skipped after a refill.
  // With 4096 each case comes in a single read.
  for (std::size_t chunk : {1, 2, 3, 4096}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", chunk " + std::to_string(chunk));
      EXPECT_EQ(readAll(bytesOf(c.bytes), chunk), c.lines);
    }
  }
}

TEST(LineReader, KeepsALineLongerThan255CharactersWhole) {
  const std::string longLine(300, 'x');
  // With 7, the 300 characters need 43 reads: 42 full ones hold 294, and the next brings the last
  // 6 and the carriage return. The line feed then opens read 44 and must not count as an empty
  // line.
  for (std::size_t chunk : {7, 4096}) {
    EXPECT_EQ(readAll(bytesOf(longLine + "\r\nnext"), chunk), (Lines{longLine, "next"}));
  }
}

// Three lines, the last without a line end, read in chunks of 4 bytes: reads of 4, 4 and 2 bytes.
class LineReaderFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    disk.addFile("IN.CFG", bytesOf("L1\r\nL2\r\nL3"));
    ASSERT_EQ(disk.open("IN.CFG", OpenMode::Read, handle), 0);
  }
  // Reads lines until an error; gives it, with the lines read before it.
  int readUntilError(Lines& lines) {
    // A chunk of 4 holds exactly one line with its CR LF, so the number of a failing read tells
    // which lines come out before it.
    LineReader reader(disk, handle, 4);
    for (;;) {
      bool end = false;
      if (int error = reader.atEnd(end)) return error;
      if (end) return 0;
      std::string line;
      if (int error = reader.readLine(line)) return error;
      lines.push_back(line);
    }
  }
  MemoryDisk disk;
  FileHandle handle = kNotOpen;
};

TEST_F(LineReaderFailure, AFailedSizeIsReportedBeforeAnyRead) {
  // The reader takes the size before its first read, so this fault already shows in the first
  // atEnd.
  disk.injectFault({1, kAccessDenied, DiskOp::Size, "", false});
  Lines lines;
  EXPECT_EQ(readUntilError(lines), kAccessDenied);
  EXPECT_TRUE(lines.empty());
}

TEST_F(LineReaderFailure, AShortReadIsAFailureNotTheEnd) {
  // The second read delivers half its bytes and reports 100.
  disk.injectFault({2, kReadPastEnd, DiskOp::Read, "", false});
  // The first read brings all of "L1\r\n", so that line is finished from the buffer. The fault
  // comes with the refill that the next atEnd asks for.
  Lines lines;
  EXPECT_EQ(readUntilError(lines), kReadPastEnd);
  EXPECT_EQ(lines, Lines{"L1"});
}

TEST_F(LineReaderFailure, AFailedReadGivesItsErrorNumber) {
  // The third read is the one for the two bytes of "L3", so both lines before it are already
  // complete.
  disk.injectFault({3, kFileNotOpen, DiskOp::Read, "", false});
  Lines lines;
  EXPECT_EQ(readUntilError(lines), kFileNotOpen);
  EXPECT_EQ(lines, (Lines{"L1", "L2"}));
}

TEST_F(LineReaderFailure, AsksForExactlyTheBytesThatRemain) {
  // A last read of 4 bytes would find only 2 and fail; a fourth read would find none.
  Lines lines;
  EXPECT_EQ(readUntilError(lines), 0);
  EXPECT_EQ(lines, (Lines{"L1", "L2", "L3"}));
  // The size counts once because the reader keeps it after the first call. The last atEnd adds
  // nothing: no byte remains, so it answers without going to the disk.
  EXPECT_EQ(disk.operations(), 1u /*open*/ + 1u /*size*/ + 3u /*reads*/);
}

// Writes `lines` to a new file and gives the bytes that reached the disk. The flush has to stand
// before the close, while the handle can still be written to.
Bytes writeAll(const Lines& lines, std::size_t chunk) {
  MemoryDisk disk;
  FileHandle handle = kNotOpen;
  EXPECT_EQ(disk.create("OUT.CFG", "", handle), 0);
  LineWriter writer(disk, handle, chunk);
  for (const auto& line : lines) EXPECT_EQ(writer.writeLine(line), 0);
  EXPECT_EQ(writer.flush(), 0);
  EXPECT_EQ(disk.close(handle), 0);
  return disk.contents("OUT.CFG").value_or(Bytes{});
}

TEST(LineWriter, EndsEveryLineWithCrLf) {
  const std::string longLine(300, 'y');
  const Bytes expected = bytesOf("first\r\n\r\n" + longLine + "\r\nlast\r\n");
  // Chunk 1 writes after every line, as even an empty one adds two bytes. With 5, the empty line's
  // two bytes wait and leave together with the long line. With 4096, all 317 bytes wait for the
  // flush.
  for (std::size_t chunk : {1, 5, 4096}) {
    SCOPED_TRACE("chunk " + std::to_string(chunk));
    EXPECT_EQ(writeAll({"first", "", longLine, "last"}, chunk), expected);
  }
  // Without lines the flush finds an empty buffer and writes nothing, so the created file stays
  // empty.
  EXPECT_EQ(writeAll({}, 4096), Bytes{});
}

TEST(LineWriter, GivesTheErrorOfTheWriteThatFailed) {
  // "abcd" with its CR LF makes 6 bytes: enough to fill a chunk of 3 inside writeLine, far too few
  // for 4096.
  for (std::size_t chunk : {3, 4096}) {
    SCOPED_TRACE("chunk " + std::to_string(chunk));
    MemoryDisk disk;
    FileHandle handle = kNotOpen;
    ASSERT_EQ(disk.create("OUT.CFG", "", handle), 0);
    disk.injectFault({1, kDiskWriteFailed, DiskOp::Write, "", false});
    LineWriter writer(disk, handle, chunk);
    // With a small chunk the first line goes to the disk at once; otherwise at the flush.
    const int atLine = writer.writeLine("abcd");
    const int atFlush = writer.flush();
    EXPECT_EQ(chunk == 3 ? atLine : atFlush, kDiskWriteFailed);
    // The other call must succeed. With chunk 3 the failed write has already emptied the buffer,
    // so the flush has nothing to send again; with 4096 writeLine only stores the bytes.
    EXPECT_EQ(chunk == 3 ? atFlush : atLine, 0);
    disk.close(handle);
  }
}

}  // namespace
}  // namespace quorvex
