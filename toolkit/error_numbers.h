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

}  // namespace quorvex
