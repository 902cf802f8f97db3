// The data-file pass converting in chunks, on the pass's thread and a partner in turn and on the
// pass's own thread alone: both give exactly the records, the alerts and the state that converting
// record after record by hand gives, tails, codes and dates included, whatever the chunks and however
// a failure falls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "engine/convert_data_file.h"
#include "engine/run_steps.h"
#include "testsupport/record_bytes.h"
#include "testsupport/memory_disk.h"
#include "testsupport/scripted_console.h"
#include "testsupport/set_clock.h"
#include "testsupport/tracing_disk.h"

using namespace quorvex::testsupport;

namespace quorvex {
namespace {

// A record kind with what makes the real ones hard to convert on two threads: a text whose bytes
// behind it carry over from record to record, a code drawn for each record, today's date for the
// records whose text length is even (the others keep the day of the record before them), and a byte
// that is never written. An old record whose length byte is 0xEE is refused.
struct OldRecord {
  CountedString<3> text;
};
struct NewRecord {
  CountedString<3> text;
  Byte code{};
  Byte day{};  // the last digit of the day
  Byte marker{};
  Byte reserved{};
};
static_assert(sizeof(OldRecord) == 4 && sizeof(NewRecord) == 8);

std::optional<RangeViolation> convertRecord(const OldRecord& in, NewRecord& out, ConversionContext& context) {
  if (in.text.length == 0xEE) return RangeViolation{"text3_0000", -18, {0, 3}};
  storeText(out.text, in.text);
  out.code = static_cast<Byte>('A' + context.codes.draw(26));
  if (in.text.length % 2 == 0) out.day = static_cast<Byte>(context.dates.today()[3]);
  out.marker = 0xAA;
  return std::nullopt;
}

constexpr RecordConversion kKind = recordConversion<OldRecord, NewRecord, convertRecord>(1);

// Old records with texts of many lengths, so that each record leaves bytes behind its text for the
// next; a length byte beyond the capacity, and some bytes of a part record at the end.
Bytes oldRecords(std::size_t count, std::uint32_t seed, std::size_t partBytes = 0) {
  Bytes bytes;
  std::uint32_t state = seed;
  for (std::size_t k = 0; k < count; ++k) {
    state = state * 1103515245u + 12345u;
    const std::uint8_t length = (state >> 16) % 9 == 0 ? 200 : static_cast<std::uint8_t>((state >> 20) % 4);
    bytes.push_back(length);
    for (int c = 0; c < 3; ++c) bytes.push_back(static_cast<std::uint8_t>('a' + (state >> (8 + 3 * c)) % 26));
  }
  bytes.insert(bytes.end(), partBytes, 0x5A);
  return bytes;
}

// What the run holds between files: the output record, the codes and the clock.
struct RunState {
  NewRecord out{};
  RandomGenerator codes;
  int clockReadings = 0;
  friend bool operator==(const RunState& a, const RunState& b) {
    return bytesOf(a.out) == bytesOf(b.out) && a.codes == b.codes && a.clockReadings == b.clockReadings;
  }
};

// The output record a run comes to the file with: bytes behind the text and a reserved byte that
// only the record before the file can have put there.
NewRecord carriedRecord() {
  NewRecord record{};
  record.text.setText("xyz");
  record.reserved = 0x77;
  return record;
}

std::function<CalendarDate(int)> turningAt(int reading) {
  return [reading](int call) { return call < reading ? CalendarDate{2031, 3, 9} : CalendarDate{2031, 3, 10}; };
}

// Converting by hand: record after record into one output record, from the old file's whole records.
Bytes convertByHand(const Bytes& old, RunState& state, SetClock& clock, bool atLeastOneRecord = false) {
  ClockDates dates(clock);
  ConversionContext context{state.codes, dates};
  Bytes file;
  std::size_t records = old.size() / sizeof(OldRecord);
  for (std::size_t k = 0; k < std::max<std::size_t>(records, atLeastOneRecord ? 1 : 0); ++k) {
    OldRecord in{};
    if (k * sizeof in < old.size()) {
      std::memcpy(&in, old.data() + k * sizeof in, std::min(sizeof in, old.size() - k * sizeof in));
    }
    if (convertRecord(in, state.out, context)) break;
    const Bytes record = bytesOf(state.out);
    file.insert(file.end(), record.begin(), record.end());
  }
  state.clockReadings = clock.calls();
  return file;
}

// How the pass is set to work.
struct Form {
  bool partnerThread;
  std::size_t recordsPerChunk;
};
const Form kForms[] = {{true, 1000}, {true, 1}, {true, 2}, {true, 3}, {false, 1000}, {false, 2}};

std::string formName(const Form& form) {
  return std::string(form.partnerThread ? "a partner thread, " : "no partner thread, ") +
         std::to_string(form.recordsPerChunk) + " records a chunk";
}

struct Pass {
  MemoryDisk memory;
  TracingDisk disk{memory};
  ScriptedConsole console;
  SetClock clock;
  Host host{console, disk, clock};
  RunState state;
  ClockDates dates{clock};

  explicit Pass(std::function<CalendarDate(int)> dateOfCall = turningAt(1 << 30)) : clock(std::move(dateOfCall)) {
    state.out = carriedRecord();
  }

  PassOutcome run(const Form& form, const char* name = "DATA\\MAIL.DAT", const char* temporary = "DATA\\MAIL.TMP",
                  bool atLeastOneRecord = false) {
    DataFilePass pass{name,
                      temporary,
                      &kKind,
                      PassForm::Section,
                      atLeastOneRecord ? RecordsWritten::One : RecordsWritten::AsMany,
                      {reinterpret_cast<std::uint8_t*>(&state.out), sizeof state.out},
                      &state.codes,
                      &dates,
                      {form.partnerThread, form.recordsPerChunk}};
    const PassOutcome outcome = convertDataFile(host, pass);
    state.clockReadings = clock.calls();
    return outcome;
  }
};

TEST(ChunkedPassTest, EveryFormGivesTheRecordsAndTheStateOfConvertingByHand) {
  struct Case {
    const char* what;
    Bytes old;
    bool atLeastOneRecord = false;
  };
  const Case cases[] = {
      {"one record", oldRecords(1, 3)},
      {"three records", oldRecords(3, 4)},
      {"texts of every length", oldRecords(41, 5)},
      {"a part record behind the last", oldRecords(17, 6, 3)},
      {"no whole record", Bytes{3, 'a', 'b'}},
      {"an empty file", Bytes{}},
      {"an empty file that yields one record", Bytes{}, true},
      {"a short file that yields one record", Bytes{2, 'q'}, true},
      {"more than a chunk's worth", oldRecords(2600, 7)},
  };
  for (const Case& c : cases) {
    RunState expected;
    expected.out = carriedRecord();
    SetClock handClock(turningAt(1 << 30));
    const Bytes file = convertByHand(c.old, expected, handClock, c.atLeastOneRecord);
    for (const Form& form : kForms) {
      SCOPED_TRACE(std::string(c.what) + ", " + formName(form));
      Pass pass;
      pass.memory.addFile("DATA\\MAIL.DAT", c.old);
      EXPECT_EQ(pass.run(form, "DATA\\MAIL.DAT", "DATA\\MAIL.TMP", c.atLeastOneRecord), PassOutcome::Replaced);
      EXPECT_EQ(hexDump(*pass.memory.contents("DATA\\MAIL.DAT")), hexDump(file));
      EXPECT_TRUE(pass.state == expected);
      EXPECT_EQ(pass.memory.openHandles(), 0u);
      EXPECT_FALSE(pass.memory.hasFile("DATA\\MAIL.TMP"));
    }
  }
}

// Two files in a row share the output record and the codes: the first records of the second take
// the bytes behind their texts from the last record of the first.
TEST(ChunkedPassTest, TheSecondOfTwoFilesGoesOnFromTheFirst) {
  const Bytes users = oldRecords(9, 11);
  const Bytes npcs = oldRecords(7, 12);
  RunState expected;
  expected.out = carriedRecord();
  SetClock handClock(turningAt(1 << 30));
  const Bytes convertedUsers = convertByHand(users, expected, handClock);
  const Bytes convertedNpcs = convertByHand(npcs, expected, handClock);
  for (const Form& form : kForms) {
    SCOPED_TRACE(formName(form));
    Pass pass;
    pass.memory.addFile("DATA\\USERS.DAT", users);
    pass.memory.addFile("DATA\\NPCS.DAT", npcs);
    EXPECT_EQ(pass.run(form, "DATA\\USERS.DAT", "DATA\\USERS.TMP"), PassOutcome::Replaced);
    EXPECT_EQ(pass.run(form, "DATA\\NPCS.DAT", "DATA\\NPCS.TMP"), PassOutcome::Replaced);
    EXPECT_EQ(hexDump(*pass.memory.contents("DATA\\USERS.DAT")), hexDump(convertedUsers));
    EXPECT_EQ(hexDump(*pass.memory.contents("DATA\\NPCS.DAT")), hexDump(convertedNpcs));
    EXPECT_TRUE(pass.state == expected);
  }
}

// The clock is read once for each record that takes a date, in record order, whichever thread
// converts it: a clock that turns to the next day at its Nth reading gives the same records in every
// form. A turn in the middle of a chunk leaves the new day behind it, and the records after it that
// take no date carry that day on.
TEST(ChunkedPassTest, AClockThatTurnsAtItsNthReadingGivesTheSameRecordsInEveryForm) {
  const Bytes old = oldRecords(23, 13);
  RunState counted;
  SetClock countingClock(turningAt(1 << 30));
  convertByHand(old, counted, countingClock);
  const int readings = counted.clockReadings;
  ASSERT_GT(readings, 6);
  ASSERT_LT(readings, 23) << "some records take no date";
  for (int reading : {0, 1, 2, 5, 6, readings / 2, readings - 1, readings}) {
    RunState expected;
    expected.out = carriedRecord();
    SetClock handClock(turningAt(reading));
    const Bytes file = convertByHand(old, expected, handClock);
    for (const Form& form : kForms) {
      SCOPED_TRACE("turning at reading " + std::to_string(reading) + ", " + formName(form));
      Pass pass(turningAt(reading));
      pass.memory.addFile("DATA\\MAIL.DAT", old);
      EXPECT_EQ(pass.run(form), PassOutcome::Replaced);
      EXPECT_EQ(hexDump(*pass.memory.contents("DATA\\MAIL.DAT")), hexDump(file));
      EXPECT_TRUE(pass.state == expected);
    }
  }
}

// The records of the file, with the given ones (from 1) refused.
Bytes withRefused(Bytes old, std::initializer_list<std::size_t> refused) {
  for (std::size_t record : refused) old.at((record - 1) * sizeof(OldRecord)) = 0xEE;
  return old;
}

bool anyWriteTo(const std::vector<TracedOperation>& operations, std::string_view file) {
  return std::any_of(operations.begin(), operations.end(),
                     [&](const TracedOperation& op) { return op.op == DiskOp::Write && op.file == file; });
}

// The first failure in file order is the one told, whichever chunk was in hand when it came, and the
// file stays as it was; the output record and the codes are what the records before the failure left,
// though the partner thread may have converted the chunk after them. The clock may have been read for
// that chunk's records too: a pass that fails ends the run, so no record takes those dates.
TEST(ChunkedPassTest, TheFirstFailureInFileOrderIsToldAndTheRunGoesOnFromTheRecordsBeforeIt) {
  const std::string unchanged = "DATA\\MAIL.DAT left unchanged.\n";
  const std::string writeAlert = "File-Alert! Unable to WRITE : DATA\\MAIL.TMP\n" + unchanged;
  struct Case {
    const char* what;
    Bytes old;
    DiskFault fault;
    std::string text;
    std::size_t convertedBefore;  // records converted before the pass stopped, in one thread
  };
  const Bytes old = oldRecords(12, 21);
  const Case cases[] = {
      {"two refused records", withRefused(old, {6, 9}), {},
       "Record 6 of DATA\\MAIL.DAT holds -18 in text3_0000, outside 0..3.\n" + unchanged, 5},
      {"a refused record before a failed read",
       withRefused(old, {6}),
       {.nth = 4, .error = kReadPastEnd, .op = DiskOp::Read, .file = "DATA\\MAIL.DAT"},
       "Record 6 of DATA\\MAIL.DAT holds -18 in text3_0000, outside 0..3.\n" + unchanged, 5},
      {"a failed read", old, {.nth = 2, .error = kReadPastEnd, .op = DiskOp::Read, .file = "DATA\\MAIL.DAT"},
       "File-Alert! Unable to READ : DATA\\MAIL.DAT\n" + unchanged, 2},
      {"a failed read after a refused record", withRefused(old, {9}),
       {.nth = 3, .error = kAccessDenied, .op = DiskOp::Read, .file = "DATA\\MAIL.DAT"},
       "File-Alert! Unable to READ : DATA\\MAIL.DAT\n" + unchanged, 4},
      {"a failed write", old, {.nth = 2, .error = kDiskWriteFailed, .op = DiskOp::Write, .file = "DATA\\MAIL.TMP"},
       writeAlert, 4},
      {"a failed write before a refused record", withRefused(old, {12}),
       {.nth = 3, .error = kDiskWriteFailed, .op = DiskOp::Write, .file = "DATA\\MAIL.TMP"}, writeAlert, 6},
      {"a failed write before a refused record in the chunk after it", withRefused(old, {8}),
       {.nth = 3, .error = kDiskWriteFailed, .op = DiskOp::Write, .file = "DATA\\MAIL.TMP"}, writeAlert, 6},
      {"a failed writeback", old, {.nth = 1, .error = kReadPastEnd, .op = DiskOp::Writeback}, writeAlert, 2},
      {"a refused reservation", old, {.nth = 1, .error = kDiskWriteFailed, .op = DiskOp::Reserve}, writeAlert, 0},
      {"a close of the temporary file that fails at its sync", old,
       {.nth = 1, .error = kDiskWriteFailed, .op = DiskOp::Close, .file = "DATA\\MAIL.TMP"},
       "File-Alert! Unable to CLOSE : DATA\\MAIL.TMP\n" + unchanged, 12},
  };
  for (const Case& c : cases) {
    // One thread converting record after record stops after `convertedBefore` records.
    RunState expected;
    expected.out = carriedRecord();
    SetClock handClock(turningAt(1 << 30));
    convertByHand(Bytes(c.old.begin(), c.old.begin() + c.convertedBefore * sizeof(OldRecord)), expected, handClock);
    // The partner converts the chunk after a write while it is made, or after it: the runs over again
    // meet both.
    for (const Form& form : {Form{true, 2}, Form{true, 2}, Form{true, 2}, Form{true, 2}, Form{false, 2}}) {
      SCOPED_TRACE(std::string(c.what) + ", " + formName(form));
      Pass pass;
      pass.memory.addFile("DATA\\MAIL.DAT", c.old);
      pass.memory.injectFault(c.fault);
      EXPECT_EQ(pass.run(form), PassOutcome::LeftUnchanged);
      EXPECT_EQ(pass.console.text(), c.text);
      EXPECT_EQ(pass.memory.contents("DATA\\MAIL.DAT"), c.old);
      EXPECT_FALSE(pass.memory.hasFile("DATA\\MAIL.TMP"));
      EXPECT_EQ(pass.memory.openHandles(), 0u);
      EXPECT_EQ(bytesOf(pass.state.out), bytesOf(expected.out));
      EXPECT_TRUE(pass.state.codes == expected.codes);
      EXPECT_GE(pass.state.clockReadings, expected.clockReadings);
      if (c.fault.op == DiskOp::Reserve) {
        EXPECT_FALSE(anyWriteTo(pass.disk.operations(), "DATA\\MAIL.TMP")) << "a record was written";
      }
      if (c.fault.op == DiskOp::Close) {
        EXPECT_TRUE(std::none_of(pass.disk.operations().begin(), pass.disk.operations().end(),
                                 [](const TracedOperation& op) { return op.op == DiskOp::Rename; }));
      }
    }
  }
}

// A hint that the data file's bytes are done with changes nothing when it fails: the pass goes on.
TEST(ChunkedPassTest, AFailedDropOfTheCacheFailsNothing) {
  const Bytes old = oldRecords(12, 22);
  RunState expected;
  expected.out = carriedRecord();
  SetClock handClock(turningAt(1 << 30));
  const Bytes file = convertByHand(old, expected, handClock);
  for (const Form& form : {Form{true, 2}, Form{false, 2}}) {
    Pass pass;
    pass.memory.addFile("DATA\\MAIL.DAT", old);
    pass.memory.injectFault({.nth = 1, .error = kAccessDenied, .op = DiskOp::DropCache});
    EXPECT_EQ(pass.run(form), PassOutcome::Replaced) << formName(form);
    EXPECT_TRUE(pass.memory.faultStruck());
    EXPECT_EQ(pass.console.text(), " DONE.\n");
    EXPECT_EQ(*pass.memory.contents("DATA\\MAIL.DAT"), file);
  }
}

// The data file's cache is dropped behind the pass in runs of 2 MiB from a multiple of 2 MiB, the
// only runs of a large file's cache that the system drops, and at the end up to the last whole
// record, so that the whole file is dropped by the time it is replaced.
TEST(ChunkedPassTest, TheDataFilesCacheIsDroppedInWholeAlignedRunsUpToItsLastRecord) {
  constexpr std::uint64_t kRun = 2u << 20;
  const std::size_t records = 1'300'000;  // 5.2 MB, in chunks of 400 kB
  const Bytes old = oldRecords(records, 24, 3);
  for (const Form& form : {Form{true, 100'000}, Form{false, 100'000}}) {
    SCOPED_TRACE(formName(form));
    Pass pass;
    pass.memory.addFile("DATA\\MAIL.DAT", old);
    ASSERT_EQ(pass.run(form), PassOutcome::Replaced);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> drops;
    for (const TracedOperation& op : pass.disk.operations()) {
      if (op.op == DiskOp::DropCache) drops.emplace_back(op.offset, op.length);
    }
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> expected = {
        {0, kRun}, {kRun, kRun}, {2 * kRun, records * sizeof(OldRecord) - 2 * kRun}};
    EXPECT_EQ(drops, expected);
  }
}

// Every disk operation comes in an order that depends on the file alone: the same in every run, so
// that the fault and crash loops strike the same operation each time. The reservation comes before
// the first record is read, each chunk's writeback right behind its write.
TEST(ChunkedPassTest, TheDiskOperationsComeInTheSameOrderInEveryRun) {
  const Bytes old = oldRecords(40, 23);
  for (const Form& form : {Form{true, 4}, Form{true, 1}, Form{false, 4}}) {
    std::vector<std::string> first;
    for (int run = 0; run < 20; ++run) {
      Pass pass;
      pass.memory.addFile("DATA\\MAIL.DAT", old);
      ASSERT_EQ(pass.run(form), PassOutcome::Replaced);
      std::vector<std::string> ops;
      for (std::size_t k = 0; k < pass.disk.operations().size(); ++k) ops.push_back(describe(pass.disk.operations(), k + 1));
      if (run == 0) {
        first = ops;
        const auto at = [&](const std::string& what) {
          return std::find_if(ops.begin(), ops.end(), [&](const std::string& op) { return op.find(what) != std::string::npos; }) -
                 ops.begin();
        };
        EXPECT_LT(at("reserve DATA\\MAIL.TMP"), at("read DATA\\MAIL.DAT"));
        for (std::size_t k = 0; k + 1 < ops.size(); ++k) {
          if (ops[k].find("write DATA\\MAIL.TMP") != std::string::npos) {
            EXPECT_NE(ops[k + 1].find("writeback DATA\\MAIL.TMP"), std::string::npos) << ops[k + 1];
          }
        }
      } else {
        ASSERT_EQ(ops, first) << formName(form) << ", run " << run;
      }
    }
  }
}

}  // namespace
}  // namespace quorvex
