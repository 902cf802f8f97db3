// Whether a file is there, and erasing one with its failure reported.
#pragma once

#include <string_view>

#include "toolkit/console.h"
#include "toolkit/disk.h"

namespace quorvex {

// Whether a file can be read: there and opening, not there at all (it or a directory on its way is
// missing), or there but refusing to open (a directory, no permission, a failing disk).
enum class FilePresence { Present, Missing, Unreadable };
FilePresence checkFile(Disk& disk, std::string_view name);

// True when the file can be opened for reading; a directory or a missing name is not there.
bool fileExists(Disk& disk, std::string_view name);
// Erases the file; on failure writes the delete alert and gives false.
bool deleteFile(Disk& disk, Console& console, std::string_view name);

}  // namespace quorvex
