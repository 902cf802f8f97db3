#include "engine/convert_data_file.h"

#include <gtest/gtest.h>

#include "engine/data_files_step.h"
#include "engine/run_look.h"
#include "engine/run_steps.h"
#include "testsupport/memory_disk.h"
#include "testsupport/scripted_console.h"
#include "testsupport/set_clock.h"
#include "testsupport/vanishing_disk.h"
#include "toolkit/fatal_stop.h"

using namespace quorvex::testsupport;

namespace quorvex {
namespace {

// A record conversion of 4 bytes into 6: the old bytes behind a marker byte, and the number of the
// record among those the run has converted, which it knows from its codes (one draw a record, so a
// file passed over moves the number on too). An old record whose byte 0 is 0xEE is refused.
struct OldTestRecord {
  std::array<Byte, 4> bytes;
};
struct NewTestRecord {
  std::array<Byte, 6> bytes;
};

std::optional<RangeViolation> convertTestRecord(const OldTestRecord& in, NewTestRecord& out,
                                                ConversionContext& context) {
  if (in.bytes[0] == 0xEE) return RangeViolation{"byte_0000", -18, {0, 9}};
  out.bytes[0] = 0xAA;
  std::copy(in.bytes.begin(), in.bytes.end(), out.bytes.begin() + 1);
  out.bytes[5] = static_cast<Byte>(context.codes.draws() + 1);
  context.codes.draw(2);
  return std::nullopt;
}

constexpr RecordConversion kTestConversion = recordConversion<OldTestRecord, NewTestRecord, convertTestRecord>(1);

// What a run lends the passes: the carried output record and the codes.
struct TestRecords {
  std::array<std::uint8_t, 6> out{};
  RandomGenerator codes;
  int converted() const { return static_cast<int>(codes.draws()); }
};

Bytes converted(const Bytes& old, std::size_t records) {
  Bytes result;
  for (std::size_t r = 0; r < records; ++r) {
    result.push_back(0xAA);
    result.insert(result.end(), old.begin() + 4 * r, old.begin() + 4 * r + 4);
    result.push_back(static_cast<std::uint8_t>(r + 1));
  }
  return result;
}

struct PassFixture {
  MemoryDisk disk;
  ScriptedConsole console;
  SetClock clock{CalendarDate{2026, 12, 20}};
  Host host{console, disk, clock};
  TestRecords records;

  DataFilePass pass(PassForm form, bool atLeastOne = false, const char* name = "DATA\\MAIL.DAT",
                    const char* temporary = "DATA\\MAIL.TMP") {
    return {name,           temporary, &kTestConversion,
            form,           atLeastOne ? RecordsWritten::One : RecordsWritten::AsMany,
            records.out,    &records.codes, nullptr, {1, kRecordsPerChunk}};
  }

  bool run(PassForm form, bool atLeastOne = false, const char* name = "DATA\\MAIL.DAT",
           const char* temporary = "DATA\\MAIL.TMP") {
    return convertDataFile(host, pass(form, atLeastOne, name, temporary)) == PassOutcome::Replaced;
  }
};

const Bytes kThreeRecords = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

TEST(ConvertDataFileTest, ACleanPassReplacesTheFileWithEveryRecordConvertedInOrder) {
  PassFixture f;
  f.disk.addFile("DATA\\MAIL.DAT", kThreeRecords);
  f.disk.addFile("DATA\\MAIL.TMP", bytesOf("left over from an earlier run"));
  EXPECT_TRUE(f.run(PassForm::Section));
  EXPECT_EQ(f.disk.contents("DATA\\MAIL.DAT"), converted(kThreeRecords, 3));
  EXPECT_FALSE(f.disk.hasFile("DATA\\MAIL.TMP"));
  EXPECT_EQ(f.console.transcript(), "{White} DONE.\n");
  EXPECT_EQ(f.disk.openHandles(), 0u);
}

TEST(ConvertDataFileTest, RecordCountIsTheNumberOfWholeOldRecords) {
  struct Case {
    Bytes old;
    std::size_t records;
  };
  for (const Case& c : {Case{{}, 0}, Case{{1, 2, 3}, 0}, Case{{1, 2, 3, 4, 5, 6}, 1}, Case{kThreeRecords, 3}}) {
    PassFixture f;
    f.disk.addFile("DATA\\MAIL.DAT", c.old);
    EXPECT_TRUE(f.run(PassForm::Section));
    EXPECT_EQ(f.disk.contents("DATA\\MAIL.DAT"), converted(c.old, c.records)) << c.old.size();
  }
}

TEST(ConvertDataFileTest, TheKingFileAlwaysGetsItsOneRecord) {
  // Empty: the read finds nothing, its alert is shown, and the record comes from the zero buffer.
  PassFixture empty;
  empty.disk.addFile("DATA\\KING.DAT", {});
  EXPECT_TRUE(empty.run(PassForm::Section, true, "DATA\\KING.DAT", "DATA\\KING.TMP"));
  EXPECT_EQ(empty.disk.contents("DATA\\KING.DAT"), (Bytes{0xAA, 0, 0, 0, 0, 1}));
  EXPECT_EQ(empty.console.transcript(), "{LightRed}File-Alert! Unable to READ : DATA\\KING.DAT\n{White} DONE.\n");

  // Short: the bytes that are there, then what the buffer held.
  PassFixture shortFile;
  shortFile.disk.addFile("DATA\\KING.DAT", {7, 8});
  EXPECT_TRUE(shortFile.run(PassForm::Section, true, "DATA\\KING.DAT", "DATA\\KING.TMP"));
  EXPECT_EQ(shortFile.disk.contents("DATA\\KING.DAT"), (Bytes{0xAA, 7, 8, 0, 0, 1}));

  // More than one record: every whole one is kept.
  PassFixture several;
  several.disk.addFile("DATA\\KING.DAT", kThreeRecords);
  EXPECT_TRUE(several.run(PassForm::Section, true, "DATA\\KING.DAT", "DATA\\KING.TMP"));
  EXPECT_EQ(several.disk.contents("DATA\\KING.DAT"), converted(kThreeRecords, 3));
}

TEST(ConvertDataFileTest, OnlyFindingTooFewBytesInTheKingFileIsTheDesignedCase) {
  PassFixture f;
  f.disk.addFile("DATA\\KING.DAT", {7, 8});
  f.disk.injectFault({.nth = 1, .error = kAccessDenied, .op = DiskOp::Read});
  EXPECT_FALSE(f.run(PassForm::Section, true, "DATA\\KING.DAT", "DATA\\KING.TMP"));
  EXPECT_EQ(f.disk.contents("DATA\\KING.DAT"), (Bytes{7, 8}));
  EXPECT_EQ(f.console.text(),
            "File-Alert! Unable to READ : DATA\\KING.DAT\nDATA\\KING.DAT left unchanged.\n");
}

TEST(ConvertDataFileTest, ADeleteAlertFailsThePassEvenWhenTheRenameThenWorks) {
  PassFixture f;
  f.disk.addFile("DATA\\MAIL.DAT", kThreeRecords);
  VanishingDisk disk(f.disk);
  Host host{f.console, disk, f.clock};
  EXPECT_EQ(convertDataFile(host, f.pass(PassForm::Section)), PassOutcome::ReplacedAfterAlert);
  EXPECT_EQ(f.disk.contents("DATA\\MAIL.DAT"), converted(kThreeRecords, 3));
  EXPECT_EQ(f.console.text(), "File-Alert! Unable to DELETE : DATA\\MAIL.DAT\n DONE.\n");
}

TEST(ConvertDataFileTest, ARefusedRecordLeavesTheFileUnchanged) {
  PassFixture f;
  Bytes old = kThreeRecords;
  old[8] = 0xEE;  // record 3
  f.disk.addFile("DATA\\USERS.DAT", old);
  f.console.write("Converting DATA\\USERS.DAT to 0.18 format...");
  EXPECT_FALSE(f.run(PassForm::Player, false, "DATA\\USERS.DAT", "DATA\\USERS.TMP"));
  EXPECT_EQ(f.disk.contents("DATA\\USERS.DAT"), old);
  // The two records converted before the refusal went with the temporary file.
  EXPECT_FALSE(f.disk.hasFile("DATA\\USERS.TMP"));
  EXPECT_EQ(f.records.converted(), 2);
  EXPECT_EQ(f.console.transcript(),
            "{LightGray}Converting DATA\\USERS.DAT to 0.18 format...\n"
            "{LightRed}Record 3 of DATA\\USERS.DAT holds -18 in byte_0000, outside 0..9.\n"
            "{LightCyan}DATA\\USERS.DAT{LightRed} left unchanged.\n");
}

TEST(ConvertDataFileTest, AReadOnlySectionFileGivesItsAlertsAndStaysAsItWas) {
  PassFixture f;
  f.disk.addFile("DATA\\MAIL.DAT", kThreeRecords, /*readOnly=*/true);
  EXPECT_FALSE(f.run(PassForm::Section));
  EXPECT_EQ(f.disk.contents("DATA\\MAIL.DAT"), kThreeRecords);
  EXPECT_FALSE(f.disk.hasFile("DATA\\MAIL.TMP"));
  EXPECT_EQ(f.console.transcript(),
            "{LightRed}File-Alert! Denied ACCESS : DATA\\MAIL.DAT\n"
            "File-Alert! Unable to get FILESIZE of : DATA\\MAIL.DAT\n"
            "File-Alert! Unable to CLOSE : DATA\\MAIL.DAT\n"
            "{LightCyan}DATA\\MAIL.DAT{LightRed} left unchanged.\n");
}

TEST(ConvertDataFileTest, AReadOnlyPlayerFileStopsTheRunAtTheRecordCount) {
  PassFixture f;
  f.disk.addFile("DATA\\USERS.DAT", kThreeRecords, /*readOnly=*/true);
  try {
    f.run(PassForm::Player, false, "DATA\\USERS.DAT", "DATA\\USERS.TMP");
    FAIL() << "no fatal stop";
  } catch (const FatalStop& stop) {
    EXPECT_EQ(stop.code(), 103);
    EXPECT_EQ(stop.where(), "file size of DATA\\USERS.DAT");
  }
  EXPECT_EQ(f.console.transcript(), "{LightRed}File-Alert! Denied ACCESS : FILEX\n");
  EXPECT_EQ(f.disk.contents("DATA\\USERS.DAT"), kThreeRecords);
  // The fatal stop took the temporary file it had made with it.
  EXPECT_FALSE(f.disk.hasFile("DATA\\USERS.TMP"));
  EXPECT_EQ(f.disk.openHandles(), 0u);
}

TEST(ConvertDataFileTest, AFileThatCannotBeErasedStaysAndItsTemporaryFileGoes) {
  PassFixture f;
  f.disk.addFile("DATA\\MAIL.DAT", kThreeRecords);
  f.disk.injectFault({.nth = 1, .error = 5, .op = DiskOp::CheckErasable});
  EXPECT_FALSE(f.run(PassForm::Section));
  EXPECT_EQ(f.disk.contents("DATA\\MAIL.DAT"), kThreeRecords);
  EXPECT_FALSE(f.disk.hasFile("DATA\\MAIL.TMP"));
  EXPECT_EQ(f.console.transcript(),
            "{LightRed}File-Alert! Unable to DELETE : DATA\\MAIL.DAT\n"
            "File-Alert! Unable to RENAME \"DATA\\MAIL.TMP\" to \"DATA\\MAIL.DAT\"\n"
            "{LightCyan}DATA\\MAIL.DAT{LightRed} left unchanged.\n");
}

// The first alert line a failure of each operation gives, by the order of the operations in a pass.
std::string expectedAlert(DiskOp op, int nth, bool player) {
  const std::string source = player ? "FILEX" : "DATA\\MAIL.DAT";
  const std::string temporary = player ? "FILEX" : "DATA\\MAIL.TMP";
  switch (op) {
    case DiskOp::Open: return "File-Alert! Denied ACCESS : " + (nth == 1 ? source : temporary);
    case DiskOp::Create: return "File-Alert! Unable to CREATE : " + temporary;
    case DiskOp::Seek: return "File-Alert! Unable to SEEK RECORD:1 in : " + temporary;
    case DiskOp::Size: return "File-Alert! Unable to get FILESIZE of : " + source;
    case DiskOp::Read: return "File-Alert! Unable to READ : " + source;
    case DiskOp::Write:
    case DiskOp::Flush:
    case DiskOp::Reserve:
    case DiskOp::Writeback: return "File-Alert! Unable to WRITE : " + temporary;
    case DiskOp::Close: return "File-Alert! Unable to CLOSE : " + (nth == 2 ? source : temporary);
    case DiskOp::CheckErasable: return "File-Alert! Unable to DELETE : " + source;
    case DiskOp::Rename: return "File-Alert! Unable to RENAME \"DATA\\MAIL.TMP\" to \"DATA\\MAIL.DAT\"";
    case DiskOp::Erase:
    case DiskOp::CheckCreatable:
    case DiskOp::CheckWritable:
    case DiskOp::Room:
    case DiskOp::RoomTaken:
    case DiskOp::LookAtLink:
    case DiskOp::DropCache:
    case DiskOp::Duplicate:
    case DiskOp::CheckDuplicate:
    case DiskOp::MakeDirectory:
    case DiskOp::RemoveDirectory:
    case DiskOp::CountEntries:
    case DiskOp::RenameAsIs:
    case DiskOp::MakeNameDurable:
    case DiskOp::LookAtFile:
    case DiskOp::Allocated: break;
  }
  return "?";
}

// Every operation of a pass, failed in turn with each kind of error: the data file is either exactly
// as it was or wholly converted, a failure never ends in " DONE.", and the alert names the operation.
TEST(ConvertDataFileTest, FaultLoopOverEveryOperationOfBothPassForms) {
  const DiskOp ops[] = {DiskOp::Open,  DiskOp::Create,    DiskOp::Seek,  DiskOp::Size,
                        DiskOp::Read,  DiskOp::Write,     DiskOp::Flush, DiskOp::Close,
                        DiskOp::CheckErasable, DiskOp::Rename, DiskOp::Reserve, DiskOp::Writeback};
  int faultsTried = 0;
  for (bool player : {false, true}) {
    for (int error : {kFileNotFound, kAccessDenied, kReadPastEnd, kDiskWriteFailed}) {
      for (DiskOp op : ops) {
        for (std::uint64_t nth = 1;; ++nth) {
          PassFixture f;
          f.disk.addFile("DATA\\MAIL.DAT", kThreeRecords);
          f.disk.injectFault({.nth = nth, .error = error, .op = op});
          bool replaced = false;
          bool stopped = false;
          try {
            replaced = f.run(player ? PassForm::Player : PassForm::Section);
          } catch (const FatalStop& stop) {
            // Only the player form stops, at the record count: with the count's own error, or
            // with 103 when the data file did not open.
            stopped = true;
            EXPECT_TRUE(player);
            EXPECT_EQ(stop.code(), op == DiskOp::Size ? error : kFileNotOpen);
          }
          if (!f.disk.faultStruck()) {
            EXPECT_TRUE(replaced);
            break;
          }
          ++faultsTried;
          SCOPED_TRACE(std::string(diskOpName(op)) + " #" + std::to_string(nth) + " error " + std::to_string(error) +
                       (player ? " player" : " section"));
          const std::string text = f.console.text();
          EXPECT_FALSE(replaced);
          EXPECT_EQ(text.find("DONE"), std::string::npos);
          auto file = f.disk.contents("DATA\\MAIL.DAT");
          ASSERT_TRUE(file.has_value());
          EXPECT_EQ(*file, kThreeRecords);
          if (!stopped) {
            EXPECT_EQ(text.substr(0, text.find('\n')), expectedAlert(op, static_cast<int>(nth), player));
            EXPECT_NE(text.find("DATA\\MAIL.DAT left unchanged.\n"), std::string::npos);
          }
          // A fatal stop, too, leaves no file open and no temporary file behind it.
          EXPECT_EQ(f.disk.openHandles(), 0u);
          EXPECT_FALSE(f.disk.hasFile("DATA\\MAIL.TMP"));
        }
      }
    }
  }
  EXPECT_GT(faultsTried, 100);
}

// The test records as the look tells them: a 6-byte record that starts with 0xAA is of the new
// layout, and a 4-byte one never starts so; a 4-byte one that starts with 0xEE is refused.
bool testMarks(std::span<const std::uint8_t> record) { return record[0] == 0xAA; }
bool testOldMarks(std::span<const std::uint8_t> record) { return record[0] != 0xAA; }
std::optional<RangeViolation> testCheck(std::span<const std::uint8_t> record) {
  if (record[0] == 0xEE) return RangeViolation{"byte_0000", -18, {0, 9}};
  return std::nullopt;
}
const DataFileLayouts kTestLayouts{"0.17", "0.18", 4, 6, testCheck, testOldMarks, testMarks};

// A program of two player files of the test records, the second carrying on from the first.
ProgramPlan twoPlayerFiles() {
  ProgramPlan plan{.title = "Tester", .oldVersion = "0.17", .newVersion = "0.18"};
  plan.dataFiles = {{kUsersFile, kTestLayouts, &kTestConversion, PassForm::Player},
                    {kNpcsFile, kTestLayouts, &kTestConversion, PassForm::Player, CarriedRecord::FromFileBefore}};
  return plan;
}

struct DataFilesRun {
  PassFixture f;
  ProgramPlan plan = twoPlayerFiles();

  // Prepares the data files, and commits them when every one was prepared.
  bool run() {
    GameLook look = lookAtGame(f.disk, plan);
    Commit commit(f.host);
    if (!prepareDataFiles(f.host, plan, look.files, RunSettings{false, kRecordsPerChunk}, commit)) return false;
    return commit.run() == Commit::Outcome::Committed;
  }
};

TEST(DataFilesStepTest, EachFileIsPreparedBesideItsOldOneAndPutInPlaceByTheCommit) {
  DataFilesRun run;
  run.f.disk.addFile("DATA\\USERS.DAT", kThreeRecords);
  run.f.disk.addFile("DATA\\NPCS.DAT", kThreeRecords);
  GameLook look = lookAtGame(run.f.disk, run.plan);
  Commit commit(run.f.host);
  ASSERT_TRUE(prepareDataFiles(run.f.host, run.plan, look.files, RunSettings{false, kRecordsPerChunk}, commit));
  // Both new files are written and durable, and neither old file has changed yet.
  EXPECT_EQ(run.f.disk.contents("DATA\\USERS.DAT"), kThreeRecords);
  EXPECT_EQ(run.f.disk.contents("DATA\\NPCS.DAT"), kThreeRecords);
  EXPECT_EQ(run.f.disk.durableFiles().at("DATA\\USERS.TMP"), converted(kThreeRecords, 3));
  EXPECT_EQ(run.f.console.text(), "Converting DATA\\USERS.DAT to 0.18 format... DONE.\n"
                                  "Converting DATA\\NPCS.DAT to 0.18 format... DONE.\n");
  ASSERT_EQ(commit.run(), Commit::Outcome::Committed);
  EXPECT_EQ(run.f.disk.contents("DATA\\USERS.DAT"), converted(kThreeRecords, 3));
  // The non-player characters' records are numbered on from the players', as one run converts them.
  EXPECT_EQ(run.f.disk.contents("DATA\\NPCS.DAT"),
            (Bytes{0xAA, 1, 2, 3, 4, 4, 0xAA, 5, 6, 7, 8, 5, 0xAA, 9, 10, 11, 12, 6}));
  EXPECT_EQ(run.f.disk.fileNames(), (std::vector<std::string>{"DATA\\NPCS.DAT", "DATA\\USERS.DAT"}));
}

// A player file in the new layout is passed over with its line, as its conversion would have left
// the run: its codes drawn (the next file's records are numbered on from them) and its last record
// carried on; the next file is converted as before.
TEST(DataFilesStepTest, AFileInTheNewLayoutIsPassedOverAndTheNextOneConverted) {
  DataFilesRun run;
  const Bytes converted = {0xAA, 1, 2, 3, 4, 1, 0xAA, 5, 6, 7, 8, 2};
  run.f.disk.addFile("DATA\\USERS.DAT", converted);
  run.f.disk.addFile("DATA\\NPCS.DAT", kThreeRecords);
  EXPECT_TRUE(run.run());
  EXPECT_EQ(run.f.disk.contents("DATA\\USERS.DAT"), converted);
  EXPECT_EQ(run.f.disk.contents("DATA\\NPCS.DAT"),
            (Bytes{0xAA, 1, 2, 3, 4, 3, 0xAA, 5, 6, 7, 8, 4, 0xAA, 9, 10, 11, 12, 5}));
  EXPECT_EQ(run.f.console.transcript(),
            "{LightCyan}DATA\\USERS.DAT{Green} is already in 0.18 format. Skipped.\n"
            "Converting {LightCyan}DATA\\NPCS.DAT{Green} to {Yellow}0.18{Green} format...{White} DONE.\n");
}

// A pass that fails stops the preparing there, and what was prepared before it goes with the commit
// that never comes: every file as it was, no temporary file left.
TEST(DataFilesStepTest, AFailedPassLeavesEveryFileAsItWas) {
  DataFilesRun run;
  run.f.disk.addFile("DATA\\USERS.DAT", kThreeRecords);
  run.f.disk.addFile("DATA\\NPCS.DAT", kThreeRecords);
  run.f.disk.injectFault({.nth = 1, .error = kDiskWriteFailed, .op = DiskOp::Write, .file = "DATA\\NPCS.TMP"});
  EXPECT_FALSE(run.run());
  EXPECT_EQ(run.f.disk.contents("DATA\\USERS.DAT"), kThreeRecords);
  EXPECT_EQ(run.f.disk.contents("DATA\\NPCS.DAT"), kThreeRecords);
  EXPECT_EQ(run.f.disk.fileNames(), (std::vector<std::string>{"DATA\\NPCS.DAT", "DATA\\USERS.DAT"}));
  EXPECT_TRUE(run.f.console.text().ends_with("DATA\\NPCS.DAT left unchanged.\n")) << run.f.console.text();
}

}  // namespace
}  // namespace quorvex
