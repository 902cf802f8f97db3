#include "toolkit/file_checks.h"

#include <string>

#include "toolkit/alerts.h"
#include "toolkit/fatal_stop.h"

namespace quorvex {

bool fileExists(Disk& disk, std::string_view name) {
  if (name.empty()) return false;
  FileHandle handle = kNotOpen;
  if (disk.open(name, OpenMode::Read, handle) != 0) return false;
  // The close of a file that opened is not expected to fail; when it does, the run cannot go on.
  if (int error = disk.close(handle); error != 0) fatalStop(error, "close of " + std::string(name));
  return true;
}

bool deleteFile(Disk& disk, Console& console, std::string_view name) {
  if (disk.erase(name) == 0) return true;
  alertNoDelete(console, name);
  return false;
}

}  // namespace quorvex
