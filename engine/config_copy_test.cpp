/*
 * Runs the configuration line copy on files in memory and checks the bytes it writes, the input
 * lines it counts and the insertions it hands back unwritten. Most tests go through one helper,
 * which builds a disk, copies IN.CFG to OUT.CFG and returns both the result and the output, so no
 * state passes from one test to the next. The failure test sets up its own disk instead, because
 * it must plant a fault before the copy starts and catch the exception that ends it.
 */
#include "engine/config_copy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/config_test_support.h"
#include "testsupport/memory_disk.h"
#include "toolkit/fatal_stop.h"

using namespace quorvex::testsupport;

namespace quorvex {
namespace {

using Lines = std::vector<std::string>;

// The option numbers have no effect on what is copied; they matter only when an insertion comes
// back unwritten.
ConfigInsertion insertion(std::int32_t beforeLine, Lines values, bool drops, std::int32_t first,
                          std::int32_t last) {
  return ConfigInsertion{beforeLine, std::move(values), drops, first, last};
}

struct Copy {
  ConfigCopyResult result;
  Bytes output;
};

// Copies IN.CFG holding `input` to OUT.CFG; `chunk` sizes the reader's and writer's disk requests.
Copy copy(const Bytes& input, const std::vector<ConfigInsertion>& insertions, std::size_t chunk = 4096) {
  MemoryDisk disk;
  disk.addFile("IN.CFG", input);
  FileHandle in = kNotOpen;
  FileHandle out = kNotOpen;
  // EXPECT rather than ASSERT: a fatal assertion returns without a value, so it cannot stand in a
  // function that returns one.
  EXPECT_EQ(disk.open("IN.CFG", OpenMode::Read, in), 0);
  EXPECT_EQ(disk.create("OUT.CFG", "", out), 0);
  LineReader reader(disk, in, chunk);
  LineWriter writer(disk, out, chunk);
  Copy done;
  done.result = copyConfigWithInsertions(reader, "IN.CFG", writer, "OUT.CFG", insertions);
  // The copy itself never flushes, so the caller must do it before closing the file and looking at
  // its contents.
  EXPECT_EQ(writer.flush(), 0);
  EXPECT_EQ(disk.close(out), 0);
  EXPECT_EQ(disk.close(in), 0);
  done.output = disk.contents("OUT.CFG").value_or(Bytes{});
  return done;
}

// Keeps the order of the result, so comparing with it also checks that unwritten insertions come
// in line order.
std::vector<std::int32_t> unwrittenLines(const ConfigCopyResult& result) {
  std::vector<std::int32_t> lines;
  for (const auto& unwritten : result.unwritten) lines.push_back(unwritten.beforeLine);
  return lines;
}

struct CopyCase {
  const char* name;
  Lines input;
  std::vector<ConfigInsertion> insertions;
  Lines output;
  std::vector<std::int32_t> unwritten;  // beforeLine of each insertion not written, in line order
};

TEST(CopyConfigWithInsertions, PutsEachInsertionInFrontOfItsInputLine) {
  const Lines abc = {"a", "b", "c"};
  const std::vector<CopyCase> cases = {
      {"no insertion", abc, {}, abc, {}},
      {"kept old line follows", abc, {insertion(2, {"X"}, false, 7, 7)}, {"a", "X", "b", "c"}, {}},
      {"dropped old line", abc, {insertion(2, {"X"}, true, 7, 7)}, {"a", "X", "c"}, {}},
      {"before the first line", abc, {insertion(1, {"X"}, false, 7, 7)}, {"X", "a", "b", "c"}, {}},
      {"before the last line", abc, {insertion(3, {"X"}, true, 7, 7)}, {"a", "b", "X"}, {}},
      {"several values in order", abc, {insertion(2, {"X", "Y", "Z"}, false, 7, 9)},
       {"a", "X", "Y", "Z", "b", "c"}, {}},
      {"one line past the end is never written", abc, {insertion(4, {"X"}, false, 7, 7)}, abc, {4}},
      {"empty input writes nothing", {}, {insertion(1, {"X"}, false, 7, 7)}, {}, {1}},
      {"given out of order", abc,
       {insertion(3, {"Y"}, false, 8, 8), insertion(9, {"Q"}, false, 9, 9),
        insertion(1, {"X"}, true, 7, 7), insertion(5, {"P"}, false, 6, 6)},
       {"X", "b", "Y", "c"}, {5, 9}},
      {"two on one line: in order, and either drops the old line", abc,
       {insertion(2, {"X"}, true, 7, 7), insertion(2, {"Y"}, false, 8, 8)}, {"a", "X", "Y", "c"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Copy done = copy(crLfFile(c.input), c.insertions);
    EXPECT_EQ(crLfLinesOf(done.output), c.output);
    // Input lines are counted, whether kept or dropped: replacing b with X still gives 3.
    EXPECT_EQ(done.result.linesRead, static_cast<std::int32_t>(c.input.size()));
    EXPECT_EQ(unwrittenLines(done.result), c.unwritten);
  }
}

TEST(CopyConfigWithInsertions, ReportsTheOptionsOfAnUnwrittenInsertion) {
  const Copy done = copy(crLfFile({"a"}), {insertion(5, {"X", "Y"}, false, 195, 196)});
  // Fatal, since the lines below index the first element.
  ASSERT_EQ(done.result.unwritten.size(), 1u);
  EXPECT_EQ(done.result.unwritten[0].firstOption, 195);
  EXPECT_EQ(done.result.unwritten[0].lastOption, 196);
  EXPECT_EQ(done.result.unwritten[0].values, (Lines{"X", "Y"}));
}

TEST(CopyConfigWithInsertions, ReadsAnyLineEndAndWritesCrLf) {
  // LF, CR LF, bare CR, a 300-character line, and a last line without line end.
  const std::string longLine(300, 'w');
  const Bytes input = bytesOf("one\ntwo\r\nthree\r" + longLine + "\r\nlast");
  const Copy done = copy(input, {insertion(4, {"new"}, false, 1, 1)}, 7);
  EXPECT_EQ(done.output, bytesOf("one\r\ntwo\r\nthree\r\nnew\r\n" + longLine + "\r\nlast\r\n"));
  EXPECT_EQ(done.result.linesRead, 5);
}

TEST(CopyConfigWithInsertions, EndsAtCtrlZ) {
  const Copy done = copy(bytesOf("a\r\nb\r\n\x1A" "c\r\nd\r\n"), {insertion(3, {"X"}, false, 1, 1)});
  EXPECT_EQ(done.output, bytesOf("a\r\nb\r\n"));
  EXPECT_EQ(done.result.linesRead, 2);
  EXPECT_EQ(unwrittenLines(done.result), (std::vector<std::int32_t>{3}));
}

// One disk operation to fail: the nth of its kind on the file, with the place the fatal stop must
// then name. A failed size query is expected to be reported as a read.
struct CopyFault {
  DiskOp op;
  const char* file;
  std::uint64_t nth;
  std::string where;
};

TEST(CopyConfigWithInsertions, AFailedReadOrWriteIsAFatalStopNamingItsFile) {
  const std::vector<CopyFault> faults = {
      {DiskOp::Size, "IN.CFG", 1, "read of IN.CFG"},
      {DiskOp::Read, "IN.CFG", 1, "read of IN.CFG"},
      {DiskOp::Read, "IN.CFG", 5, "read of IN.CFG"},
      {DiskOp::Write, "OUT.CFG", 1, "write of OUT.CFG"},
      {DiskOp::Write, "OUT.CFG", 5, "write of OUT.CFG"},
  };
  for (const auto& fault : faults) {
    SCOPED_TRACE(fault.where + " #" + std::to_string(fault.nth));
    MemoryDisk disk;
    disk.addFile("IN.CFG", crLfFile(numberedLines(20)));
    FileHandle in = kNotOpen;
    FileHandle out = kNotOpen;
    ASSERT_EQ(disk.open("IN.CFG", OpenMode::Read, in), 0);
    ASSERT_EQ(disk.create("OUT.CFG", "", out), 0);
    // The same error code is planted for reads and writes alike, which shows that the stop passes
    // on the disk's code unchanged.
    disk.injectFault({fault.nth, kDiskWriteFailed, fault.op, fault.file, false});
    // Small chunks, so that the file takes many reads and writes.
    LineReader reader(disk, in, 16);
    LineWriter writer(disk, out, 16);
    try {
      copyConfigWithInsertions(reader, "IN.CFG", writer, "OUT.CFG", {insertion(3, {"X"}, false, 1, 1)});
      ADD_FAILURE() << "no fatal stop";
    } catch (const FatalStop& stop) {
      EXPECT_EQ(stop.code(), kDiskWriteFailed);
      EXPECT_EQ(stop.where(), fault.where);
    }
    // Ties the stop to the planted fault rather than to some other failure.
    EXPECT_TRUE(disk.faultStruck());
    // The copy does not close its files, even when it stops part way, so the handles are still the
    // caller's.
    disk.close(in);
    disk.close(out);
  }
}

}  // namespace
}  // namespace quorvex
