// The host's file system, reached through the game's DOS names.
//
// `DATA\USERS.DAT` is a path relative to the current directory with `\` as the separator; each
// component is looked up without regard to letter case, an exact match first, and a new file is created
// with its letters as written in the directory found. A file whose owner-write bit is clear is
// read-only for every user, root included. Reads and writes are buffered, but for writeAt and reads
// of a buffer's size or more, which go straight between the file and the caller's buffer. A
// reservation is an fallocate that keeps the file's size, a writeback a sync_file_range, a dropped
// cache a posix_fadvise, and a rename that must not replace a renameat2; the first, second and last
// are Linux's own, and where the system has none of them (at build time) or the file system takes
// none (at run time) the writes go on as plain writes, and the rename falls back on a link. A
// temporary file is made new and exclusive (mode 0600); a replaced file keeps its permission bits,
// its owner and group where the process may keep them, and its symbolic link if it has one. The
// outside directory is the host path given, taken as it is written (relative to the game
// directory), and what lies below it is looked up as the game's names are. A file is given a second
// name by link() where it and the new name's directory share a file system that takes links (on
// Linux, any but FAT and exFAT), else by a copy of its bytes with its mode, owner and times.
//
// The game directory, each directory below it and the outside directory (with those below it) are
// held open from the first look at them to the end: every lookup, open, creation, rename, link and
// erasure below one is made relative to its handle (openat, renameat, linkat, unlinkat), so a
// directory or a link put under a directory's name after the look leads nothing elsewhere, and the
// name that looks at a directory itself (`DATA\`) tells that it no longer leads to the one held. A
// name part with a slash, `.` or `..` names nothing. A link on the way that may not be followed is
// never held, and nothing is changed through it; the file a link the run may follow leads to is
// reached by its path, as the look judged it.
#pragma once

#include <memory>
#include <string>

#include "toolkit/disk.h"

namespace quorvex {

class RealDisk final : public Disk {
 public:
  // `root` is the game directory; names are looked up below it.
  explicit RealDisk(std::string root = ".");
  ~RealDisk() override;

  int open(std::string_view name, OpenMode mode, FileHandle& handle) override;
  int create(std::string_view name, std::string_view replacing, FileHandle& handle) override;
  int read(FileHandle handle, std::span<std::uint8_t> into, std::size_t& got) override;
  int write(FileHandle handle, std::span<const std::uint8_t> bytes) override;
  int writeAt(FileHandle handle, std::uint64_t offset, std::span<const std::uint8_t> bytes) override;
  int reserve(FileHandle handle, std::uint64_t bytes) override;
  int startWriteback(FileHandle handle, std::uint64_t offset, std::uint64_t length) override;
  int dropCache(FileHandle handle, std::uint64_t offset, std::uint64_t length) override;
  int flush(FileHandle handle) override;
  int size(FileHandle handle, std::uint64_t& bytes) override;
  int allocated(FileHandle handle, std::uint64_t& bytes) override;
  int seek(FileHandle handle, std::uint64_t position) override;
  int close(FileHandle handle) override;
  int checkErasable(std::string_view name) override;
  int checkCreatable(std::string_view name, std::string_view replacing) override;
  int checkWritable(std::string_view name) override;
  int room(std::string_view name, std::string_view replacing, DiskRoom& room) override;
  int roomTaken(std::string_view name, std::uint64_t& bytes, std::uint64_t& fileSystem) override;
  // A link under a name is followed only as LinkLook says; on Windows a link or junction under a file's
  // name is replaced like any file, never followed, so no name is one there.
  int lookAtLink(std::string_view name, LinkLook& look) override;
  int erase(std::string_view name) override;
  int rename(std::string_view from, std::string_view to, bool replace) override;
  void placeOutside(std::string_view hostPath) override;
  int duplicate(std::string_view from, std::string_view to, std::string_view replacing, bool mayLink,
                Duplication& made) override;
  int checkDuplicate(std::string_view from, std::string_view to, Duplication& way) override;
  int makeDirectory(std::string_view name) override;
  int removeDirectory(std::string_view name) override;
  int countEntries(std::string_view name, std::uint64_t& entries) override;
  int renameAsIs(std::string_view from, std::string_view to) override;
  int makeNameDurable(std::string_view name) override;
  int lookAtFile(std::string_view name, FileFacts& facts) override;
  DenialCause whyDenied(std::string_view name) override;

  // The host path a DOS name maps to (for an existing file, its name as found on disk), or the error
  // number of the lookup.
  int hostPath(std::string_view name, std::string& path) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quorvex
