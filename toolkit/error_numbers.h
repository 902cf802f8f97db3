// The error numbers the programs report, in alerts' outcomes, fatal stops and exit statuses: those of
// the game's home system for file failures, and the ones the programs detect themselves.
#pragma once

namespace quorvex {

inline constexpr int kFileNotFound = 2;      // the file does not exist
inline constexpr int kPathNotFound = 3;      // a directory on the way does not exist
inline constexpr int kAccessDenied = 5;      // permission, a read-only file, a name already taken
inline constexpr int kReadPastEnd = 100;     // a read that found fewer bytes than it asked for
inline constexpr int kDiskWriteFailed = 101;  // a write that the disk did not take in full
inline constexpr int kFileNotOpen = 103;     // an operation on a file that is not open

// A change of a directory's entries (a rename, an erasure, a link, a directory made) that took place
// but that the disk could not make durable: the sync of the directory failed, so a power cut may
// still undo it. The disk tells it apart from a failure that changed nothing, since the caller then
// has a change to take back; where a number is shown, it is the disk's write failure.
inline constexpr int kNotMadeDurable = 160;

// Whether an operation that gave `error` made its change, durably or not.
inline constexpr bool tookPlace(int error) { return error == 0 || error == kNotMadeDurable; }

// The number shown for an error: every number above but kNotMadeDurable, which shows as 101.
inline constexpr int shownError(int error) { return error == kNotMadeDurable ? kDiskWriteFailed : error; }

}  // namespace quorvex
