// The disk seam: every file operation of both programs goes through one Disk.
//
// Names are the game's DOS names relative to the game directory (`DATA\USERS.DAT`). Every operation
// returns an error number: 0 for success, otherwise one of the numbers the programs report
// (2 not found, 3 path not found, 5 access denied, 100 short read, 101 short write, 103 not open).
// RealDisk maps this onto the host's files; MemoryDisk keeps files in memory and can fail or crash
// any chosen operation, so every failure path is testable.
//
// One directory besides the game's may be named, the one a backup goes into or is taken from, which
// the operator names by a host path and which may lie anywhere: it is kOutside, and what lies below
// it is kOutside, a backslash and a name of the game's form (`:\DATA\USERS.DAT`), looked up there as
// game names are in the game directory. placeOutside() tells the disk where it is.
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

// ReadOnce: read from its start to its end by a look that another read of the file follows. A host
// disk may keep such a file out of its cache behind the reads where it was not in it at the open:
// memory the system must find anew for every page it reads costs more there than reading the file
// again, straight from the disk, at its own pace.
enum class OpenMode { Read, ReadOnce, ReadWrite };

// The directory outside the game's names; no game name begins so, since ':' is no character of a DOS
// file name.
inline constexpr std::string_view kOutside = ":";
// `name` (a game name, `DATA\USERS.DAT`) below the outside directory: `:\DATA\USERS.DAT`.
std::string outsideName(std::string_view name);
// Whether a name is the outside directory or lies below it.
bool isOutsideName(std::string_view name);

// The name under which checkDuplicate() may give a file a second link for a moment, in the directory
// it asks about, to learn whether links can be made there: a run stopped at once (kill -9) can leave
// it behind, another name of one of the game's files.
inline constexpr std::string_view kLinkProbe = "QXPROBE.LN~";

// How duplicate() gives a file a second name: as another link to the same file (no byte copied), or
// as a copy of its bytes.
enum class Duplication { Link, Copy };

// The room on the disk where a file would be made: the bytes this program may still write there, the
// file system (files with the same number share its room) and the unit in which it sets room aside.
struct DiskRoom {
  std::uint64_t freeBytes = 0;
  std::uint64_t fileSystem = 0;
  std::uint64_t blockSize = 1;
  // The new files it may still take (its free inodes), where it counts them.
  std::uint64_t freeFiles = ~std::uint64_t{0};
  // Whether what it holds outlives a restart of the host (not so a tmpfs or ramfs).
  bool outlivesRestart = true;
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
  bool hidden = false;     // it leads into a directory this user may not look into
};

// What the host tells of the entry under a name, its last component not followed (but for the outside
// directory itself, which is the directory its host path leads to): who may have written it, and its
// identity, the two numbers that only the same file or directory gives. A file that holds one of the
// run's own records counts only when it is a regular file of one link that no one but the user the run
// works as (or root) could have written: a record that another user wrote is no order to this run.
struct FileFacts {
  enum class Kind { File, Directory, Link, Other } kind = Kind::File;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t links = 1;
  bool ownedByRunner = true;    // by the user the run works as, or by root
  bool othersMayWrite = false;  // a user besides its owner (and root) may write it
  bool ownerKept = true;        // a file the run makes in its place can be given its owner and group
  std::string owner;            // its owner, as the operator knows the user
  bool sameAs(const FileFacts& other) const { return device == other.device && inode == other.inode; }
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
  Duplicate,
  CheckDuplicate,
  MakeDirectory,
  RemoveDirectory,
  CountEntries,
  RenameAsIs,
  MakeNameDurable,
  LookAtFile,
  Allocated,
};
std::string_view diskOpName(DiskOp op);

// Why the program may not erase, replace or open a file, as far as the host can tell, for the line
// that names the cause and the command that mends it.
enum class Denial {
  Unknown,             // nothing the host shows
  InUse,               // another program holds it open without sharing it (the game, still running)
  ReadOnlyFile,        // its owner's write bit is clear, or it has the read-only attribute
  ReadOnlyDirectory,   // its directory's owner-write bit is clear
  ClosedDirectory,     // the directory's rights keep this user from changing its entries
  ClosedFile,          // the file's rights keep this user from writing it
  Immutable,           // its immutable or append-only attribute is set
  ImmutableDirectory,  // its directory's immutable or append-only attribute is set
  ReadOnlyFileSystem,  // the file system it is on is mounted read-only
  Changed,             // another file is under its name than the one the run first found there
};
struct DenialCause {
  Denial denial = Denial::Unknown;
  std::string mend;  // the command that mends it, as typed in the game's directory; "" for none
};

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
  // The room the open file's bytes take on the disk: less than its size for a file with holes, which
  // read as zeros without being there.
  virtual int allocated(FileHandle handle, std::uint64_t& bytes) = 0;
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

  // Where the directory kOutside lies on the host: a path in the host's own form, absolute or relative
  // to the game directory. Changes nothing on the disk, and is no operation of it.
  virtual void placeOutside(std::string_view hostPath) = 0;
  // Makes `to`, a name nothing holds, a second file of the file `from` (the file a symbolic link under
  // `from` leads to): where `mayLink` and the file system allow it, another link to the same file, so
  // that no byte is copied and the file keeps its mode, owner and times as the one file it is; else a
  // copy of its bytes that gets its permission bits, its owner and group (where the process may set
  // them) and its times. Either way `to` is durable, bytes and name, when this gives 0, and `made`
  // says which it is. A copy that fails part way is erased. Until `to` takes another name or is
  // erased, an interrupt of the run erases it, as it erases a temporary file. `to` may be the file
  // through which `replacing` (empty for none) will be replaced, as by create().
  virtual int duplicate(std::string_view from, std::string_view to, std::string_view replacing, bool mayLink,
                        Duplication& made) = 0;
  // How duplicate(from, to, true) would make `to` now, as far as can be told without making it: a
  // link where `from` and the directory `to` goes into (or, where that is not there yet, the nearest
  // directory above it that is) share a file system that takes links, else a copy, which fails (5)
  // where `from` cannot be read.
  virtual int checkDuplicate(std::string_view from, std::string_view to, Duplication& way) = 0;
  // Makes a directory under a name nothing holds, in a directory that is there, durably. Until it is
  // removed, an interrupt of the run before its commit removes it where it is empty.
  virtual int makeDirectory(std::string_view name) = 0;
  // Removes an empty directory, durably; one that holds anything gives 5.
  virtual int removeDirectory(std::string_view name) = 0;
  // How many entries a directory holds; 2 when there is no such directory, 3 when the one above it is
  // not there either, 5 for a name that is no directory or one that cannot be read.
  virtual int countEntries(std::string_view name, std::uint64_t& entries) = 0;
  // Renames `from` to `to`, replacing a file there in one atomic step (a `to` that is a symbolic link
  // stays one: the file it leads to is the one replaced) and making the directory durable, as
  // rename() does, but `from` keeps its own permission bits, owner and times: it is a file put back
  // as it was, not a new version of the one it replaces.
  virtual int renameAsIs(std::string_view from, std::string_view to) = 0;
  // Makes the name of a file durable in its directory: the close of a file makes its bytes durable,
  // this the entry that names it, for a file that must still be found after a power cut although it
  // never takes another name.
  virtual int makeNameDurable(std::string_view name) = 0;
  // What the host tells of the file or directory under `name` (2 when there is none).
  virtual int lookAtFile(std::string_view name, FileFacts& facts) = 0;
  // Why a file that a check above found denied is so, where the host can tell. It only looks: no
  // operation of the disk, and nothing changes.
  virtual DenialCause whyDenied(std::string_view /*name*/) { return {}; }
};

}  // namespace quorvex
