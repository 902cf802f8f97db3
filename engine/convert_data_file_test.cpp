#include "engine/convert_data_file.h"

#include <gtest/gtest.h>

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

// A record kind of 4 bytes that becomes 6: the old bytes behind a marker byte and the record number
// the conversion has seen. Byte 0 of an old record set to 0xEE is refused.
struct TestRecords {
  std::array<std::uint8_t, 4> in{};
  std::array<std::uint8_t, 6> out{};
  int converted = 0;

  RecordConversion conversion() {
    return [this]() -> std::optional<RangeViolation> {
      if (in[0] == 0xEE) return RangeViolation{"byte_0000", -18, {0, 9}};
      ++converted;
      out[0] = 0xAA;
      std::copy(in.begin(), in.end(), out.begin() + 1);
      out[5] = static_cast<std::uint8_t>(converted);
      return std::nullopt;
    };
  }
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

  bool run(PassForm form, bool atLeastOne = false, const char* name = "DATA\\MAIL.DAT",
           const char* temporary = "DATA\\MAIL.TMP") {
    DataFilePass pass{name,     temporary, records.in, records.out, records.conversion(),
                      form,     atLeastOne};
    return convertDataFile(host, pass) == PassOutcome::Replaced;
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
  DataFilePass pass{"DATA\\MAIL.DAT", "DATA\\MAIL.TMP", f.records.in, f.records.out, f.records.conversion(),
                    PassForm::Section};
  EXPECT_EQ(convertDataFile(host, pass), PassOutcome::ReplacedAfterAlert);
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
  EXPECT_EQ(f.records.converted, 2);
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
    case DiskOp::FreeSpace:
    case DiskOp::DropCache: break;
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

TEST(PlayerFilesTest, NotFoundPlayerFilesAreReportedAndTheLastOneDecides) {
  struct Case {
    bool users, npcs;
    bool skipped;
    const char* text;
  };
  for (const Case& c : {Case{true, true, false, "Converting DATA\\USERS.DAT to 0.18 format... DONE.\n"
                                                "Converting DATA\\NPCS.DAT to 0.18 format... DONE.\n"},
                        Case{false, true, false, "DATA\\USERS.DAT not found. Skipped.\n"
                                                 "Converting DATA\\NPCS.DAT to 0.18 format... DONE.\n"},
                        Case{true, false, true, "Converting DATA\\USERS.DAT to 0.18 format... DONE.\n"
                                                "DATA\\NPCS.DAT not found. Skipped.\n"}}) {
    PassFixture f;
    if (c.users) f.disk.addFile("DATA\\USERS.DAT", kThreeRecords);
    if (c.npcs) f.disk.addFile("DATA\\NPCS.DAT", kThreeRecords);
    std::array<LookedAtFile, 2> files = {{{kUsersFile, kTestLayouts}, {kNpcsFile, kTestLayouts}}};
    lookAtFiles(f.disk, files);
    PlayerFilesOutcome outcome =
        convertPlayerFiles(f.host, "0.18", files, f.records.in, f.records.out, f.records.conversion(), {});
    EXPECT_EQ(outcome.npcFileMissing, c.skipped);
    EXPECT_FALSE(outcome.failed);
    EXPECT_TRUE(outcome.convertedRecords);
    EXPECT_EQ(f.console.text(), c.text);
  }
}

// A player file in the new layout is passed over with its line, and the run is told of it, so that
// it can leave its buffers as the file's conversion would have left them; the next file is
// converted as before.
TEST(PlayerFilesTest, AFileInTheNewLayoutIsPassedOverAndTheNextOneConverted) {
  PassFixture f;
  const Bytes converted = {0xAA, 1, 2, 3, 4, 1, 0xAA, 5, 6, 7, 8, 2};
  f.disk.addFile("DATA\\USERS.DAT", converted);
  f.disk.addFile("DATA\\NPCS.DAT", kThreeRecords);
  std::array<LookedAtFile, 2> files = {{{kUsersFile, kTestLayouts}, {kNpcsFile, kTestLayouts}}};
  lookAtFiles(f.disk, files);
  ASSERT_EQ(files[0].look.state, FileState::New);
  ASSERT_EQ(files[1].look.state, FileState::Old);
  std::vector<Bytes> passedOver;
  PlayerFilesOutcome outcome =
      convertPlayerFiles(f.host, "0.18", files, f.records.in, f.records.out, f.records.conversion(),
                         [&](const DataFileLook& look) { passedOver.push_back(look.lastRecord); });
  EXPECT_EQ(passedOver, (std::vector<Bytes>{{0xAA, 5, 6, 7, 8, 2}}));
  EXPECT_EQ(f.disk.contents("DATA\\USERS.DAT"), converted);
  EXPECT_FALSE(outcome.failed);
  EXPECT_TRUE(outcome.convertedRecords);
  EXPECT_EQ(f.console.transcript(),
            "{LightCyan}DATA\\USERS.DAT{Green} is already in 0.18 format. Skipped.\n"
            "Converting {LightCyan}DATA\\NPCS.DAT{Green} to {Yellow}0.18{Green} format...{White} DONE.\n");
}

// A player file that its pass leaves unconverted holds back the next one: the codes and text tails
// that the next file takes from it are not known until it is converted, in a later run.
TEST(PlayerFilesTest, AFileLeftUnconvertedHoldsBackTheNextOne) {
  PassFixture f;
  f.disk.addFile("DATA\\USERS.DAT", kThreeRecords);
  f.disk.addFile("DATA\\NPCS.DAT", kThreeRecords);
  f.disk.injectFault({.nth = 1, .error = kDiskWriteFailed, .op = DiskOp::Write, .file = "DATA\\USERS.TMP"});
  std::array<LookedAtFile, 2> files = {{{kUsersFile, kTestLayouts}, {kNpcsFile, kTestLayouts}}};
  lookAtFiles(f.disk, files);
  PlayerFilesOutcome outcome =
      convertPlayerFiles(f.host, "0.18", files, f.records.in, f.records.out, f.records.conversion(), {});
  EXPECT_TRUE(outcome.failed);
  EXPECT_TRUE(outcome.oldRecordsLeft);
  EXPECT_FALSE(outcome.npcFileMissing);
  EXPECT_EQ(f.disk.contents("DATA\\NPCS.DAT"), kThreeRecords);
  EXPECT_TRUE(f.console.text().ends_with("DATA\\USERS.DAT left unchanged.\n"
                                         "DATA\\NPCS.DAT left unchanged: DATA\\USERS.DAT has to be converted first.\n"))
      << f.console.text();
}

}  // namespace
}  // namespace quorvex
