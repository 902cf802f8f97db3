/*
 * Checks the wording of the alerts, and fileExists() and deleteFile() from the file checks. A
 * MemoryDisk holds the files and a ScriptedConsole keeps a transcript in which a colour change
 * shows as a mark in braces, so the output is compared as exact text.
 */
#include "toolkit/alerts.h"

#include <gtest/gtest.h>

#include "testsupport/memory_disk.h"
#include "testsupport/scripted_console.h"
#include "toolkit/fatal_stop.h"
#include "toolkit/file_checks.h"

using namespace quorvex::testsupport;

namespace quorvex {
namespace {

// The {LightRed} mark comes once, before the first line, because the later alerts keep the same
// colour. Record 1234 is there to show the thousands separator.
TEST(AlertsTest, EachIsAWholeLineInLightRed) {
  ScriptedConsole console;
  alertDeniedAccess(console, "DATA\\USERS.DAT");
  alertNoFileSize(console, "DATA\\MAIL.DAT");
  alertNoDelete(console, "QUORVEX.CFG");
  alertNoClose(console, "FILEX");
  alertNoWrite(console, "DATA\\MAIL.TMP");
  alertNoSeek(console, 1, "DATA\\KING.TMP");
  alertNoSeek(console, 1234, "X");
  alertNoRead(console, "DATA\\KING.DAT");
  alertNoCreate(console, "DATA\\WANTED.TMP");
  alertNoRename(console, "DATA\\KING.TMP", "DATA\\KING.DAT");
  EXPECT_EQ(console.transcript(),
            "{LightRed}File-Alert! Denied ACCESS : DATA\\USERS.DAT\n"
            "File-Alert! Unable to get FILESIZE of : DATA\\MAIL.DAT\n"
            "File-Alert! Unable to DELETE : QUORVEX.CFG\n"
            "File-Alert! Unable to CLOSE : FILEX\n"
            "File-Alert! Unable to WRITE : DATA\\MAIL.TMP\n"
            "File-Alert! Unable to SEEK RECORD:1 in : DATA\\KING.TMP\n"
            "File-Alert! Unable to SEEK RECORD:1,234 in : X\n"
            "File-Alert! Unable to READ : DATA\\KING.DAT\n"
            "File-Alert! Unable to CREATE : DATA\\WANTED.TMP\n"
            "File-Alert! Unable to RENAME \"DATA\\KING.TMP\" to \"DATA\\KING.DAT\"\n");
}

// A read-only file and a name in another letter case are found; a directory, a file in a missing
// directory and a missing file in an existing one are not. The last check shows that no handle
// stays open.
TEST(FileExistsTest, OnlyARegularFileThatOpensForReadingIsThere) {
  MemoryDisk disk;
  disk.addFile("DATA\\USERS.DAT", bytesOf("x"));
  disk.addFile("DATA\\KING.DAT", bytesOf("k"), /*readOnly=*/true);
  EXPECT_TRUE(fileExists(disk, "DATA\\USERS.DAT"));
  EXPECT_TRUE(fileExists(disk, "data\\users.dat"));
  EXPECT_TRUE(fileExists(disk, "DATA\\KING.DAT"));
  EXPECT_FALSE(fileExists(disk, "DATA"));
  EXPECT_FALSE(fileExists(disk, "NODE\\ONLINERS.DAT"));
  EXPECT_FALSE(fileExists(disk, "DATA\\MAIL.DAT"));
  EXPECT_FALSE(fileExists(disk, ""));
  EXPECT_EQ(disk.openHandles(), 0u);
}

TEST(FileExistsTest, AFailedCloseAfterTheOpenIsAFatalStop) {
  MemoryDisk disk;
  disk.addFile("QUORVEX.CFG", bytesOf("x"));
  // Fails the first close with error 5. The open before it still works, so the fault falls on the
  // close inside fileExists().
  disk.injectFault({.nth = 1, .error = 5, .op = DiskOp::Close});
  try {
    fileExists(disk, "QUORVEX.CFG");
    // FAIL() returns from the test, and is reached only when no exception was thrown.
    FAIL() << "no fatal stop";
  } catch (const FatalStop& stop) {
    EXPECT_EQ(stop.code(), 5);
    EXPECT_EQ(stop.where(), "close of QUORVEX.CFG");
  }
}

TEST(DeleteFileTest, ErasesOrWritesTheDeleteAlert) {
  MemoryDisk disk;
  disk.addFile("NODE\\ONLINERS.DAT", bytesOf("x"));
  disk.addFile("DATA\\QXINTRO1.ANS", bytesOf("x"), /*readOnly=*/true);
  ScriptedConsole console;
  EXPECT_TRUE(deleteFile(disk, console, "NODE\\ONLINERS.DAT"));
  EXPECT_FALSE(disk.hasFile("NODE\\ONLINERS.DAT"));
  // The first call removed this file, so the second fails and writes an alert. The read-only file
  // gives the other alert and stays on the disk.
  EXPECT_FALSE(deleteFile(disk, console, "NODE\\ONLINERS.DAT"));
  EXPECT_FALSE(deleteFile(disk, console, "DATA\\QXINTRO1.ANS"));
  EXPECT_TRUE(disk.hasFile("DATA\\QXINTRO1.ANS"));
  EXPECT_EQ(console.transcript(),
            "{LightRed}File-Alert! Unable to DELETE : NODE\\ONLINERS.DAT\n"
            "File-Alert! Unable to DELETE : DATA\\QXINTRO1.ANS\n");
}

}  // namespace
}  // namespace quorvex
