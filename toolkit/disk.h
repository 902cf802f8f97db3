// The disk seam: every file operation of both programs goes through one Disk.
//
// Names are the game's DOS names relative to the game directory (`DATA\USERS.DAT`). Every operation
// returns an error number: 0 for success, otherwise one of the numbers the programs report
// (2 not found, 3 path not found, 5 access denied, 100 short read, 101 short write, 103 not open).
// RealDisk maps this onto the host's files; MemoryDisk keeps files in memory and can fail or crash
// any chosen operation, so every failure path is testable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "toolkit/error_numbers.h"

namespace quorvex {

// An open file. kNotOpen stands for a file whose open failed: every operation on it gives 103.
using FileHandle = int;
inline constexpr FileHandle kNotOpen = -1;

enum class OpenMode { Read, ReadWrite };

// The room on the disk where a file would be made: the bytes this program may still write there, the
// file system (files with the same number share its room) and the unit in which it sets room aside.
struct DiskRoom {
  std::uint64_t freeBytes = 0;
  std::uint64_t fileSystem = 0;
  std::uint64_t blockSize = 1;
};

// A name that is a symbolic link, as the run would follow it: where the chain of links ends, and
// whether it may be followed. A link is followed only when it, and every link after it, belongs to the
// user who runs the program, to root, or to the owner of the file the chain leads to: a link that
// someone else planted could otherwise have the run write a file of another user's.
struct LinkLook {
  bool isLink = false;     // the name is a symbolic link
  bool followed = true;    // the run may follow it
  std::string leadsTo;     // where the chain ends, as the host names it
  std::string linkOwner;   // the owner of the first link that may not be followed
  std::string fileOwner;   // the owner of the file the chain leads to ("" when it leads nowhere)
};

// What a Disk can be asked to do; MemoryDisk counts and fails operations by these kinds. A write at
// an offset is a Write like any other.
enum class DiskOp {
  Open,
  Create,
  Read,
  Write,
  Flush,
  Size,
  Seek,
  Close,
  CheckErasable,
  Erase,
  Rename,
  CheckCreatable,
  CheckWritable,
  Room,
  RoomTaken,
  LookAtLink,
  Reserve,
  Writeback,
  DropCache,
};
std::string_view diskOpName(DiskOp op);

class Disk {
 public:
  virtual ~Disk() = default;

  // Opens an existing regular file at its start. ReadWrite fails with 5 on a read-only file.
  virtual int open(std::string_view name, OpenMode mode, FileHandle& handle) = 0;
  // Creates a new, empty file for reading and writing: the temporary file through which `replacing`
  // (empty for none) will be replaced by rename. Whatever is left under the name (a file, a hard
  // link, a symbolic link) is removed first and never written through; a directory or a read-only
  // file of that name, or a read-only directory, gives 5. The new file is private to the process
  // until the rename gives it what the replaced file has. When `replacing` is a symbolic link to a
  // file in another directory, the new file is made beside that file, under the name's last
  // component, and every later operation that names it finds it there.
  virtual int create(std::string_view name, std::string_view replacing, FileHandle& handle) = 0;
  // Reads exactly into.size() bytes at the current position; fewer (`got`) gives 100, the bytes that
  // were found being in `into`.
  virtual int read(FileHandle handle, std::span<std::uint8_t> into, std::size_t& got) = 0;
  // Writes the bytes at the current position. Writes may be buffered; a failure shows at this call or
  // at the next flush or close.
  virtual int write(FileHandle handle, std::span<const std::uint8_t> bytes) = 0;
  // Writes the bytes at `offset`, straight from the caller's buffer, and leaves the current position
  // where it was. A file shorter than `offset` grows with zeros up to it. Like every write, it is
  // durable only once the file is closed.
  virtual int writeAt(FileHandle handle, std::uint64_t offset, std::span<const std::uint8_t> bytes) = 0;
  // Sets room aside on the disk for the file to grow to `bytes` without changing its size or its
  // contents, so that a disk too full for it (or a quota, or a size limit) fails here with 101 rather
  // than at a write. A file system that cannot reserve room gives 0, and its writes find out as ever.
  virtual int reserve(FileHandle handle, std::uint64_t bytes) = 0;
  // Asks the disk to start writing back the bytes written at [offset, offset + length), without
  // waiting for them, so that the close has less left to wait for. Changes nothing of the file and
  // makes nothing durable; a disk that cannot say when to write back gives 0.
  virtual int startWriteback(FileHandle handle, std::uint64_t offset, std::uint64_t length) = 0;
  // Tells the disk that the bytes at [offset, offset + length) have been read for the last time, so
  // that it need not keep them in memory. Changes nothing of the file.
  virtual int dropCache(FileHandle handle, std::uint64_t offset, std::uint64_t length) = 0;
  // Hands every buffered byte of the file to the system.
  virtual int flush(FileHandle handle) = 0;
  virtual int size(FileHandle handle, std::uint64_t& bytes) = 0;
  virtual int seek(FileHandle handle, std::uint64_t position) = 0;
  // Flushes, makes a written file durable (fsync) and closes. The handle is gone even on failure.
  virtual int close(FileHandle handle) = 0;

  // Tells whether the file could be erased now (0), without erasing it, with the rights of the user
  // who runs the program.
  virtual int checkErasable(std::string_view name) = 0;
  // Tells whether open(name, ReadWrite) would open the file now (0), without opening it, with the
  // rights of the user who runs the program.
  virtual int checkWritable(std::string_view name) = 0;
  // Tells whether create(name, replacing) could make the file now (0), without making it: the
  // directories on the way are there, and the one it would go into takes new names.
  virtual int checkCreatable(std::string_view name, std::string_view replacing) = 0;
  // The room on the disk where create(name, replacing) would make the file.
  virtual int room(std::string_view name, std::string_view replacing, DiskRoom& room) = 0;
  // The room the file under `name` takes on the disk (the blocks set aside for it, a reservation
  // beyond its end included), which erase(name) gives back, and its file system as room() numbers it.
  virtual int roomTaken(std::string_view name, std::uint64_t& bytes, std::uint64_t& fileSystem) = 0;
  // Whether the last component of `name` (a file, or a directory such as DATA) is a symbolic link, and
  // whether the run may follow it. A host that never follows a link under a file's name gives isLink
  // false.
  virtual int lookAtLink(std::string_view name, LinkLook& look) = 0;
  // Erases the file and makes the erasure durable.
  virtual int erase(std::string_view name) = 0;
  // Renames `from` to `to`. With replace, an existing `to` is replaced atomically and the directory is
  // made durable; `from` first gets the permission bits of the file it replaces and, where the
  // process may set them, its owner and group. A `to` that is a symbolic link stays one: the file it
  // leads to is the one replaced. Without replace, a taken `to` fails with 5 and nothing changes;
  // otherwise `from` gets the mode of a file newly created under the process's umask.
  virtual int rename(std::string_view from, std::string_view to, bool replace) = 0;
};

}  // namespace quorvex
