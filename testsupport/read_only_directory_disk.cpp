/*
 * Answers kAccessDenied when a call would add, remove or rename an entry directly in one
 * directory, and otherwise passes the call to the wrapped disk. The decision rests on the name's
 * parent and, for most calls, on whether the wrapped disk has the file.
 */
#include "testsupport/read_only_directory_disk.h"

#include "toolkit/text.h"

namespace quorvex::testsupport {

bool ReadOnlyDirectoryDisk::inDirectory(std::string_view name) const {
  const std::size_t cut = name.rfind('\\');
  const std::string_view parent = cut == std::string_view::npos ? std::string_view() : name.substr(0, cut);
  return upperCase(parent) == upperCase(directory_);
}

int ReadOnlyDirectoryDisk::create(std::string_view name, std::string_view replacing, FileHandle& handle) {
  handle = kNotOpen;
  // A file already there passes, since rewriting it needs no new entry.
  if (inDirectory(name) && !disk_.hasFile(name)) return kAccessDenied;
  return disk_.create(name, replacing, handle);
}

int ReadOnlyDirectoryDisk::checkCreatable(std::string_view name, std::string_view replacing) {
  if (inDirectory(name) && !disk_.hasFile(name)) return kAccessDenied;
  return disk_.checkCreatable(name, replacing);
}

int ReadOnlyDirectoryDisk::checkErasable(std::string_view name) {
  // A missing file goes to the wrapped disk, which gives its own error.
  if (inDirectory(name) && disk_.hasFile(name)) return kAccessDenied;
  return disk_.checkErasable(name);
}

DenialCause ReadOnlyDirectoryDisk::whyDenied(std::string_view name) {
  // The directory is read-only as the POSIX host's mode 0555 makes it.
  if (inDirectory(name) && disk_.hasFile(name)) return {Denial::ReadOnlyDirectory, "chmod u+w " + directory_};
  return disk_.whyDenied(name);
}

int ReadOnlyDirectoryDisk::erase(std::string_view name) {
  if (inDirectory(name) && disk_.hasFile(name)) return kAccessDenied;
  return disk_.erase(name);
}

int ReadOnlyDirectoryDisk::rename(std::string_view from, std::string_view to, bool replace) {
  // A rename changes the entries at both ends, so either one in the directory is enough.
  if ((inDirectory(from) || inDirectory(to)) && disk_.hasFile(from)) return kAccessDenied;
  return disk_.rename(from, to, replace);
}

int ReadOnlyDirectoryDisk::duplicate(std::string_view from, std::string_view to, std::string_view replacing,
                                     bool mayLink, Duplication& made) {
  // The source is only read, so its directory does not matter.
  if (inDirectory(to)) return kAccessDenied;
  return disk_.duplicate(from, to, replacing, mayLink, made);
}

int ReadOnlyDirectoryDisk::makeDirectory(std::string_view name) {
  if (inDirectory(name)) return kAccessDenied;
  return disk_.makeDirectory(name);
}

int ReadOnlyDirectoryDisk::removeDirectory(std::string_view name) {
  // Removing the read-only directory itself passes, because its entry belongs to its parent.
  if (inDirectory(name)) return kAccessDenied;
  return disk_.removeDirectory(name);
}

int ReadOnlyDirectoryDisk::renameAsIs(std::string_view from, std::string_view to) {
  if ((inDirectory(from) || inDirectory(to)) && disk_.hasFile(from)) return kAccessDenied;
  return disk_.renameAsIs(from, to);
}

}  // namespace quorvex::testsupport
