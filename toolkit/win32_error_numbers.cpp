/*
 * Turns a Win32 error code into one of the disk's own error numbers. A code that says enough by
 * itself is mapped by a first switch, whatever the call was doing. The end-of-file code and every
 * code not listed depend on the activity the caller names. The codes are spelled out as constants
 * so that the mapping also builds without the Windows headers, and a Windows build compares them
 * with the system's own.
 */
#include "toolkit/win32_error_numbers.h"

#include "toolkit/error_numbers.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace quorvex {

namespace {

// The Win32 error codes this mapping knows, by their numbers in winerror.h.
constexpr std::uint32_t kWinFileNotFound = 2;
constexpr std::uint32_t kWinPathNotFound = 3;
constexpr std::uint32_t kWinAccessDenied = 5;
constexpr std::uint32_t kWinInvalidHandle = 6;
constexpr std::uint32_t kWinInvalidDrive = 15;
constexpr std::uint32_t kWinCurrentDirectory = 16;
constexpr std::uint32_t kWinNotSameDevice = 17;
constexpr std::uint32_t kWinWriteProtect = 19;
constexpr std::uint32_t kWinSharingViolation = 32;
constexpr std::uint32_t kWinLockViolation = 33;
constexpr std::uint32_t kWinHandleEof = 38;
constexpr std::uint32_t kWinHandleDiskFull = 39;
constexpr std::uint32_t kWinBadNetPath = 53;
constexpr std::uint32_t kWinNetworkAccessDenied = 65;
constexpr std::uint32_t kWinBadNetName = 67;
constexpr std::uint32_t kWinFileExists = 80;
constexpr std::uint32_t kWinDiskFull = 112;
constexpr std::uint32_t kWinInvalidName = 123;
constexpr std::uint32_t kWinDirNotEmpty = 145;
constexpr std::uint32_t kWinBadPathName = 161;
constexpr std::uint32_t kWinBusy = 170;
constexpr std::uint32_t kWinAlreadyExists = 183;
constexpr std::uint32_t kWinFilenameTooLong = 206;
constexpr std::uint32_t kWinFileTooLarge = 223;
constexpr std::uint32_t kWinDirectoryName = 267;
constexpr std::uint32_t kWinDeletePending = 303;
constexpr std::uint32_t kWinCantAccessFile = 1920;
constexpr std::uint32_t kWinCantResolveFilename = 1921;
// Not part of the assertion below, since a build with MinGW would not find the system's name for
// it.
constexpr std::uint32_t kWinDiskQuotaExceeded = 1295;  // ERROR_DISK_QUOTA_EXCEEDED, not in MinGW's winerror.h
constexpr std::uint32_t kWinPrivilegeNotHeld = 1314;

#ifdef _WIN32
// Checked while compiling on Windows, where a mistyped number stops the build. Other hosts have no
// winerror.h to compare with and use the constants as they stand. A constant added above should
// get its comparison here.
static_assert(kWinFileNotFound == ERROR_FILE_NOT_FOUND && kWinPathNotFound == ERROR_PATH_NOT_FOUND &&
              kWinAccessDenied == ERROR_ACCESS_DENIED && kWinInvalidHandle == ERROR_INVALID_HANDLE &&
              kWinInvalidDrive == ERROR_INVALID_DRIVE && kWinCurrentDirectory == ERROR_CURRENT_DIRECTORY &&
              kWinNotSameDevice == ERROR_NOT_SAME_DEVICE && kWinWriteProtect == ERROR_WRITE_PROTECT &&
              kWinSharingViolation == ERROR_SHARING_VIOLATION && kWinLockViolation == ERROR_LOCK_VIOLATION &&
              kWinHandleEof == ERROR_HANDLE_EOF && kWinHandleDiskFull == ERROR_HANDLE_DISK_FULL &&
              kWinBadNetPath == ERROR_BAD_NETPATH && kWinNetworkAccessDenied == ERROR_NETWORK_ACCESS_DENIED &&
              kWinBadNetName == ERROR_BAD_NET_NAME && kWinFileExists == ERROR_FILE_EXISTS &&
              kWinDiskFull == ERROR_DISK_FULL && kWinInvalidName == ERROR_INVALID_NAME &&
              kWinDirNotEmpty == ERROR_DIR_NOT_EMPTY && kWinBadPathName == ERROR_BAD_PATHNAME &&
              kWinBusy == ERROR_BUSY && kWinAlreadyExists == ERROR_ALREADY_EXISTS &&
              kWinFilenameTooLong == ERROR_FILENAME_EXCED_RANGE && kWinFileTooLarge == ERROR_FILE_TOO_LARGE &&
              kWinDirectoryName == ERROR_DIRECTORY && kWinDeletePending == ERROR_DELETE_PENDING &&
              kWinCantAccessFile == ERROR_CANT_ACCESS_FILE && kWinCantResolveFilename == ERROR_CANT_RESOLVE_FILENAME &&
              kWinPrivilegeNotHeld == ERROR_PRIVILEGE_NOT_HELD,
              "the Win32 error numbers are those of winerror.h");
#endif

}  // namespace

// Expects the code of a call that has failed. Even code 0 is not treated as success: it is not
// listed, so it falls through to the activity and gives a failure number like any unknown code.
int errorNumberOfWin32(std::uint32_t win32Error, Win32Activity doing) {
  switch (win32Error) {
    case kWinFileNotFound:
      return kFileNotFound;
    case kWinPathNotFound:
    case kWinInvalidDrive:
    case kWinBadNetPath:
    case kWinBadNetName:
    case kWinInvalidName:
    case kWinBadPathName:
    case kWinFilenameTooLong:
    case kWinDirectoryName:  // a directory on the way is a file
    case kWinCantResolveFilename:
      // All of these say that the name leads nowhere: a missing drive, server or share, or a name
      // that is malformed or too long. Only a missing file at the end of a good path keeps the
      // number of its own above.
      return kPathNotFound;
    case kWinAccessDenied:
    case kWinCurrentDirectory:
    case kWinNotSameDevice:
    case kWinWriteProtect:
    case kWinSharingViolation:
    case kWinLockViolation:
    case kWinNetworkAccessDenied:
    case kWinFileExists:
    case kWinAlreadyExists:
    case kWinDirNotEmpty:
    case kWinBusy:
    case kWinDeletePending:
    case kWinCantAccessFile:
    case kWinPrivilegeNotHeld:
      // Here the name was understood but the action is refused: by rights, by write protection, by
      // another user of the file, or because of what is already there. A name that exists already
      // counts as a refusal too.
      return kAccessDenied;
    case kWinHandleDiskFull:
    case kWinDiskFull:
    case kWinFileTooLarge:
    case kWinDiskQuotaExceeded:
      // The bytes found no room, whether the disk, the user's quota or the largest file size set
      // the limit. The activity is not asked, as the codes tell enough.
      return kDiskWriteFailed;
    case kWinHandleEof:
      // Running into the end while writing can't be a short read, so it counts as a failed write.
      // For both other activities it is a read past the end.
      return doing == Win32Activity::Writing ? kDiskWriteFailed : kReadPastEnd;
    case kWinInvalidHandle:
      return kFileNotOpen;
    default:
      break;
  }
  // A device error and anything else: the nearest failure of what was being done.
  switch (doing) {
    // Code 23, a checksum error of the device, is not listed above: it gives kReadPastEnd here,
    // kDiskWriteFailed when writing and kAccessDenied when naming.
    case Win32Activity::Reading: return kReadPastEnd;
    case Win32Activity::Writing: return kDiskWriteFailed;
    // Leaves the switch for the return below, which also ends the function for a value outside the
    // enumeration.
    case Win32Activity::Naming: break;
  }
  return kAccessDenied;
}

}  // namespace quorvex
