// A disk in memory for tests. It counts every operation and can fail a chosen one with a chosen error
// number, or "crash" there: stop the run and keep only what a real disk would have kept.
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
};

class MemoryDisk final : public Disk {
 public:
  MemoryDisk();
  ~MemoryDisk() override;

  // Puts a file (and the directories on its way) on the disk; the file is durable.
  void addFile(std::string_view name, Bytes contents, bool readOnly = false);
  void addDirectory(std::string_view name);
  void setReadOnly(std::string_view name, bool readOnly);
  // What room() tells of the free bytes (one file system, in blocks of 4096 bytes); the disk itself
  // never runs full.
  void setFreeSpace(std::uint64_t bytes);
  // What lookAtLink() tells of a name, as a host with links would: this disk keeps no links itself, so
  // a name that is one stands for its file, and only the look tells.
  void setLink(std::string_view name, LinkLook look);

  // The file's current contents, or nothing when there is no such file. Names compare without regard
  // to letter case.
  std::optional<Bytes> contents(std::string_view name) const;
  bool hasFile(std::string_view name) const { return contents(name).has_value(); }
  // Every file name, as created, in sorted order.
  std::vector<std::string> fileNames() const;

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

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quorvex::testsupport
