/*
 * Runs Win32 codes through the mapping and compares the disk error numbers that come out. It needs
 * no Windows header, because the codes stand in the table as plain numbers, so it runs on every
 * host.
 */
#include "toolkit/win32_error_numbers.h"

#include <gtest/gtest.h>

#include "toolkit/error_numbers.h"

namespace quorvex {
namespace {

TEST(Win32ErrorNumbersTest, TheGamesNumbersPassAndTheRestGoToTheNearest) {
  struct Case {
    std::uint32_t win32;
    // Decides the result only for code 38 and for codes the mapping does not list; in the other
    // rows it is simply a likely activity.
    Win32Activity doing;
    int number;
  };
  // There are rows for each of the numbers the mapping can give. Code 23 comes three times, once
  // for each activity, because it is not listed and so shows all three fallbacks.
  for (const Case& c : std::vector<Case>{
           {2, Win32Activity::Naming, kFileNotFound},       // ERROR_FILE_NOT_FOUND
           {3, Win32Activity::Naming, kPathNotFound},       // ERROR_PATH_NOT_FOUND
           {267, Win32Activity::Naming, kPathNotFound},     // ERROR_DIRECTORY: a file on the way
           {206, Win32Activity::Naming, kPathNotFound},     // ERROR_FILENAME_EXCED_RANGE
           {5, Win32Activity::Naming, kAccessDenied},       // ERROR_ACCESS_DENIED: read-only, permission
           {32, Win32Activity::Reading, kAccessDenied},     // ERROR_SHARING_VIOLATION
           {80, Win32Activity::Naming, kAccessDenied},      // ERROR_FILE_EXISTS
           {183, Win32Activity::Naming, kAccessDenied},     // ERROR_ALREADY_EXISTS
           {19, Win32Activity::Writing, kAccessDenied},     // ERROR_WRITE_PROTECT
           {112, Win32Activity::Writing, kDiskWriteFailed},  // ERROR_DISK_FULL
           {1295, Win32Activity::Writing, kDiskWriteFailed},  // ERROR_DISK_QUOTA_EXCEEDED
           {38, Win32Activity::Reading, kReadPastEnd},      // ERROR_HANDLE_EOF
           {6, Win32Activity::Writing, kFileNotOpen},       // ERROR_INVALID_HANDLE
           {23, Win32Activity::Reading, kReadPastEnd},      // ERROR_CRC: a device error
           {23, Win32Activity::Writing, kDiskWriteFailed},
           {23, Win32Activity::Naming, kAccessDenied},
       }) {
    EXPECT_EQ(errorNumberOfWin32(c.win32, c.doing), c.number) << c.win32;
  }
}

}  // namespace
}  // namespace quorvex
