// A disk that passes every operation on to another and keeps a record of each: which operation, on
// which file. A fault loop reads the clean run's record to name the operation it fails and to tell
// an existence test from the rest.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "testsupport/forwarding_disk.h"

namespace quorvex::testsupport {

struct TracedOperation {
  DiskOp op;
  std::string file;  // the name given, or the name the handle was opened under
  OpenMode mode = OpenMode::Read;  // for Open
  FileHandle handle = kNotOpen;    // the handle opened or used
  int result = 0;
  // For a dropped cache: the range of the file.
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

class TracingDisk final : public ForwardingDisk {
 public:
  explicit TracingDisk(Disk& disk) : ForwardingDisk(disk) {}

  const std::vector<TracedOperation>& operations() const { return operations_; }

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
  int lookAtLink(std::string_view name, LinkLook& look) override;
  int erase(std::string_view name) override;
  int rename(std::string_view from, std::string_view to, bool replace) override;
  int duplicate(std::string_view from, std::string_view to, std::string_view replacing, bool mayLink,
                Duplication& made) override;
  int checkDuplicate(std::string_view from, std::string_view to, Duplication& way) override;
  int makeDirectory(std::string_view name) override;
  int removeDirectory(std::string_view name) override;
  int countEntries(std::string_view name, std::uint64_t& entries) override;
  int renameAsIs(std::string_view from, std::string_view to) override;
  int makeNameDurable(std::string_view name) override;
  int lookAtFile(std::string_view name, FileFacts& facts) override;

 private:
  // Records the operation before it runs, so that one that throws (a crash) is in the record too.
  TracedOperation& note(DiskOp op, std::string file, FileHandle handle = kNotOpen);
  std::string nameOf(FileHandle handle) const;

  std::vector<TracedOperation> operations_;
  std::map<FileHandle, std::string> names_;
};

// "#12 Write DATA\USERS.TMP": the operation a fault loop failed, for its messages.
std::string describe(const std::vector<TracedOperation>& operations, std::uint64_t nth);

// Whether the nth operation (from 1) is the open of an existence test: an open for reading that the
// very next operation closes again, or the first open of its file in the run (the look that tells
// whether the file is there).
bool isExistenceTest(const std::vector<TracedOperation>& operations, std::uint64_t nth);

}  // namespace quorvex::testsupport
