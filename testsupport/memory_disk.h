// A disk in memory for tests. It counts every operation and can fail a chosen one with a chosen error
// number, or "crash" there: stop the run and keep only what a real disk would have kept.
//
// Its names form one tree, the game directory at its root. The outside directory (kOutside) is a
// directory of that tree, the host path placeOutside() gives with its separators made backslashes
// ("/mnt/backup" is MNT\BACKUP, "backup" is BACKUP): the files a run keeps there are in the tree
// under those names. A directory of the tree can be made a file system of its own, with its own room
// and with or without links, so that a backup can go across file systems.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "testsupport/bytes.h"
#include "toolkit/disk.h"

namespace quorvex::testsupport {

// Thrown by a MemoryDisk at its crash point; nothing after it runs.
class DiskCrash : public std::runtime_error {
 public:
  DiskCrash() : std::runtime_error("disk crashed") {}
};

// Which operation to fail. The fault strikes the `nth` operation (from 1) that matches `op` and
// `file` (empty: any file); with neither set, simply the nth operation of the disk.
struct DiskFault {
  std::uint64_t nth = 0;  // 0: no fault
  int error = kAccessDenied;
  std::optional<DiskOp> op{};
  std::string file{};  // the {} lets a designated initializer leave it out
  bool crash = false;  // crash instead of failing
  bool persistent = false;  // fail every matching operation from the nth on, as a disk that stopped taking it
  // Instead of failing before it, let the operation take place and fail the sync of its directory
  // after, as a disk that cannot make the change durable: the operation gives kNotMadeDurable.
  // Only the operations that change a directory's entries match (erase, the renames, duplicate,
  // the making and removal of a directory, and makeNameDurable); `error` plays no part.
  bool notDurable = false;
};

// A file system of the tree: the room room() tells of it, and whether it takes a second link to a file
// (a FAT disk does not).
struct FileSystemSetup {
  std::uint64_t freeBytes = std::uint64_t{1} << 40;
  bool hardLinks = true;
  std::uint64_t freeFiles = ~std::uint64_t{0};  // its free inodes
  bool outlivesRestart = true;                  // false for one in memory alone (a tmpfs)
};

// The command that mends a read-only mark of the disk on the host it is built for, as the real disk
// tells it: the POSIX owner-write bit, or the Windows read-only attribute.
std::string readOnlyMend(std::string_view name);

class MemoryDisk final : public Disk {
 public:
  MemoryDisk();
  ~MemoryDisk() override;

  // Puts a file (and the directories on its way) on the disk; the file is durable.
  void addFile(std::string_view name, Bytes contents, bool readOnly = false);
  void addDirectory(std::string_view name);
  void setReadOnly(std::string_view name, bool readOnly);
  // Another program holds the file open without sharing it, as the running game may on Windows:
  // it opens for nothing, is neither erasable nor writable (5), and whyDenied() tells it is in use.
  void holdOpen(std::string_view name);
  // What room() tells of the free bytes (one file system, in blocks of 4096 bytes); the disk itself
  // never runs full.
  void setFreeSpace(std::uint64_t bytes);
  // Whether the game's own file system takes a second link to a file (it does unless told).
  void setHardLinks(bool hardLinks);
  // Makes `directory` (made where it is not there) and everything below it a file system of its own,
  // numbered from 1 in the order they are made.
  void mountFileSystem(std::string_view directory, FileSystemSetup setup = {});
  // What lookAtLink() tells of a name, as a host with links would: this disk keeps no links itself, so
  // a name that is one stands for its file, and only the look tells.
  void setLink(std::string_view name, LinkLook look);
  // What lookAtFile() tells of a name from now on, beside its identity, which is the disk's own: every
  // file and directory of this disk is the runner's and written by no one else unless told so.
  void setFileFacts(std::string_view name, FileFacts facts);
  // The room allocated() tells the file's bytes take, as if it held holes; else its size in blocks.
  void setAllocated(std::string_view name, std::uint64_t bytes);

  // The file's current contents, or nothing when there is no such file. Names compare without regard
  // to letter case; an outside name is looked for where the outside directory is placed.
  std::optional<Bytes> contents(std::string_view name) const;
  bool hasFile(std::string_view name) const { return contents(name).has_value(); }
  bool hasDirectory(std::string_view name) const;
  // Whether two names are links to one file.
  bool sameFile(std::string_view a, std::string_view b) const;
  // The bytes duplicate() has copied so far (a link copies none).
  std::uint64_t copiedBytes() const;
  // Every file name, as created, in sorted order.
  std::vector<std::string> fileNames() const;
  // Every directory name, as made, in sorted order (the game directory, "", not among them).
  std::vector<std::string> directoryNames() const;

  // The room reserve() last set aside for a file (0 for none); a reservation is not data and adds
  // nothing to the file's contents, current or durable.
  std::uint64_t reserved(std::string_view name) const;

  void injectFault(DiskFault fault);
  // Operations seen so far, and whether the injected fault has struck.
  std::uint64_t operations() const;
  bool faultStruck() const;
  // After a crash: the files as a real disk would have kept them (written and synced bytes, completed
  // renames). Before one: the durable state so far.
  std::map<std::string, Bytes> durableFiles() const;
  std::size_t openHandles() const;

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
  // In blocks of 4096 bytes, as room() counts them: the file's bytes or its reservation, whichever is
  // the more.
  int roomTaken(std::string_view name, std::uint64_t& bytes, std::uint64_t& fileSystem) override;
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

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quorvex::testsupport
