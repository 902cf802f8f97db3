/*
 * Checks the stamp's text form in both directions, then the look at a stamp on a disk held in
 * memory. One literal stamp text serves throughout: it is the expected output, the input to parse,
 * the base that the refused texts are altered from, and the content of the file on the disk. The
 * disk can be traced or made to fail, which lets the tests see which operations the look performs
 * and what it reports after a failed read.
 */
#include "engine/version_stamp.h"

#include <gtest/gtest.h>

#include <string>

#include "testsupport/memory_disk.h"
#include "testsupport/tracing_disk.h"

using namespace quorvex::testsupport;

namespace quorvex {
namespace {

// Spelled out by hand and not built with stampText, so a change to the written form fails the test
// even if the parser changes along with it.
const std::string kStamp =
    "Quorvex game version: the game ignores this file\r\nversion\t0.18\r\nprogram\tquorvex-converter 1.0.0\r\n"
    "date\t2027-01-03\r\nrecords\t12\tDATA\\USERS.DAT\r\nlines\t196\tQUORVEX.CFG\r\nend\r\n";

TEST(VersionStamp, IsWrittenAndReadBackAsItWas) {
  const VersionStamp stamp{"0.18", "quorvex-converter 1.0.0", CalendarDate{2027, 1, 3},
                           {{"DATA\\USERS.DAT", 12, false}, {"QUORVEX.CFG", 196, true}}};
  EXPECT_EQ(stampText(stamp), kStamp);
  EXPECT_EQ(parseStamp(kStamp), stamp);
  // A stamp that an editor saved with line feeds alone reads the same.
  std::string unix;
  for (char c : kStamp) {
    if (c != '\r') unix += c;
  }
  EXPECT_EQ(parseStamp(unix), stamp);
  // A year below 1000 shows the padding to four digits.
  EXPECT_EQ(isoDateText(CalendarDate{987, 7, 4}), "0987-07-04");
}

// Anyone who may write the game may write its stamp: only exactly a stamp's text is one.
TEST(VersionStamp, AnythingButAStampsOwnTextIsNone) {
  // Changes the first occurrence only. `from` must occur in kStamp: otherwise find gives npos and
  // replace throws.
  auto replaced = [](std::string from, std::string to) {
    std::string text = kStamp;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // Apart from the empty text, each case is kStamp with one piece replaced. The count of twenty
  // nines has a permitted length and fails only in the conversion, as it exceeds
  // 18446744073709551615.
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"another heading", replaced("Quorvex game version", "Quorvex game versions")},
      {"no end line", replaced("end\r\n", "")},
      {"a version of letters", replaced("0.18", "zero")},
      {"a version without its dot", replaced("0.18", "018")},
      {"a version with a control character", replaced("0.18", "0.1\x1b")},
      {"a program with an escape sequence", replaced("1.0.0", "\x1b]0;owned\x07")},
      {"a program of 65 characters", replaced("quorvex-converter 1.0.0", std::string(65, 'q'))},
      {"a date that is none", replaced("2027-01-03", "2027-13-03")},
      {"a date of another form", replaced("2027-01-03", "01032027")},
      {"a count that is no number", replaced("\t12\t", "\t1x\t")},
      {"a count beyond 64 bits", replaced("\t12\t", "\t99999999999999999999\t")},
      {"a name outside the game", replaced("DATA\\USERS.DAT", "..\\..\\etc\\passwd")},
      {"an absolute name", replaced("DATA\\USERS.DAT", "\\ROOT\\X")},
      {"a name in small letters", replaced("DATA\\USERS.DAT", "data\\users.dat")},
      {"a name twice", replaced("lines\t196\tQUORVEX.CFG", "records\t1\tDATA\\USERS.DAT")},
      {"a line it does not know", replaced("end\r\n", "delete\tQUORVEX.CFG\r\nend\r\n")},
      {"a value with a tab behind it", replaced("0.18\r\n", "0.18\t\r\n")},
      {"lines out of order", replaced("version\t0.18\r\nprogram\tquorvex-converter 1.0.0",
                                      "program\tquorvex-converter 1.0.0\r\nversion\t0.18")},
      {"longer than a stamp", replaced("end\r\n", std::string(5000, ' ') + "\r\nend\r\n")},
  };
  for (const auto& c : cases) EXPECT_FALSE(parseStamp(c.text).has_value()) << c.what;
}

TEST(VersionStamp, TheLookTellsAStampFromNoneAndFromOneThatCannotBeRead) {
  MemoryDisk disk;
  // The disk is still empty here, so the open finds no file.
  EXPECT_EQ(lookAtStamp(disk).state, StampState::Missing);
  disk.addFile("QUORVEX.VER", bytesOf(kStamp));
  const StampLook stamped = lookAtStamp(disk);
  EXPECT_EQ(stamped.state, StampState::Stamped);
  EXPECT_EQ(stamped.stamp.version, "0.18");
  EXPECT_EQ(disk.openHandles(), 0u);
  // A bare version number lacks the heading and the other lines, so it reads well but is no stamp.
  disk.addFile("QUORVEX.VER", bytesOf("0.18\r\n"));
  EXPECT_EQ(lookAtStamp(disk).state, StampState::NotAStamp);
  // A file far longer than a stamp is not read to its end.
  disk.addFile("QUORVEX.VER", Bytes(10u << 20, 'x'));
  {
    // The state alone would not show whether the 10 MiB were read, so the operations are traced:
    // the size check must answer before any read.
    TracingDisk traced(disk);
    EXPECT_EQ(lookAtStamp(traced).state, StampState::NotAStamp);
    for (const TracedOperation& op : traced.operations()) EXPECT_NE(op.op, DiskOp::Read);
  }
  // A valid stamp goes back first, so that the injected fault is the only cause of the failure
  // below.
  disk.addFile("QUORVEX.VER", bytesOf(kStamp));
  disk.injectFault({.nth = 1, .error = kReadPastEnd, .op = DiskOp::Read, .file = "QUORVEX.VER"});
  const StampLook failed = lookAtStamp(disk);
  EXPECT_EQ(failed.state, StampState::Unreadable);
  EXPECT_EQ(failed.error, kReadPastEnd);
  // The look returns early after the failed read, and the handle must be closed on that path as
  // well.
  EXPECT_EQ(disk.openHandles(), 0u);
}

}  // namespace
}  // namespace quorvex
