#include "toolkit/file_checks.h"

#include <string>

#include "toolkit/alerts.h"
#include "toolkit/fatal_stop.h"

namespace quorvex {

FilePresence checkFile(Disk& disk, std::string_view name) {
  if (name.empty()) return FilePresence::Missing;
  FileHandle handle = kNotOpen;
  if (int error = disk.open(name, OpenMode::Read, handle); error != 0) {
    return error == kFileNotFound || error == kPathNotFound ? FilePresence::Missing : FilePresence::Unreadable;
  }
  // The close of a file that opened is not expected to fail; when it does, the run cannot go on.
  if (int error = disk.close(handle); error != 0) fatalStop(error, "close of " + std::string(name));
  return FilePresence::Present;
}

bool fileExists(Disk& disk, std::string_view name) { return checkFile(disk, name) == FilePresence::Present; }

bool deleteFile(Disk& disk, Console& console, std::string_view name) {
  if (disk.erase(name) == 0) return true;
  alertNoDelete(console, name);
  return false;
}

}  // namespace quorvex
