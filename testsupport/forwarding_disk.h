// A disk that hands every operation to another one. Test disks that change the outcome of a few
// operations derive from it and override only those.
#pragma once

#include "toolkit/disk.h"

namespace quorvex::testsupport {

// Each call goes straight down with its arguments and comes back with the lower disk's result and
// out-parameters untouched, and no state is kept here beyond the reference to that disk. Handles
// are therefore the lower disk's own, and a derived disk that picks files by name must note the
// handle in open() and create(). The lower disk's calls to itself do not come back up, so an
// override changes only calls made through this object.
class ForwardingDisk : public Disk {
 public:
  explicit ForwardingDisk(Disk& below) : below_(below) {}

  int open(std::string_view name, OpenMode mode, FileHandle& handle) override { return below_.open(name, mode, handle); }
  int create(std::string_view name, std::string_view replacing, FileHandle& handle) override {
    return below_.create(name, replacing, handle);
  }
  // The count matters even on an error: with 10 bytes left and 16 asked for, MemoryDisk sets got
  // to 10 and returns kReadPastEnd.
  int read(FileHandle handle, std::span<std::uint8_t> into, std::size_t& got) override {
    return below_.read(handle, into, got);
  }
  int write(FileHandle handle, std::span<const std::uint8_t> bytes) override { return below_.write(handle, bytes); }
  // Apart from write(): an override meant to catch all written bytes has to cover both.
  int writeAt(FileHandle handle, std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    return below_.writeAt(handle, offset, bytes);
  }
  int reserve(FileHandle handle, std::uint64_t bytes) override { return below_.reserve(handle, bytes); }
  int startWriteback(FileHandle handle, std::uint64_t offset, std::uint64_t length) override {
    return below_.startWriteback(handle, offset, length);
  }
  int dropCache(FileHandle handle, std::uint64_t offset, std::uint64_t length) override {
    return below_.dropCache(handle, offset, length);
  }
  int flush(FileHandle handle) override { return below_.flush(handle); }
  int size(FileHandle handle, std::uint64_t& bytes) override { return below_.size(handle, bytes); }
  int allocated(FileHandle handle, std::uint64_t& bytes) override { return below_.allocated(handle, bytes); }
  int seek(FileHandle handle, std::uint64_t position) override { return below_.seek(handle, position); }
  // An override that returns an error without calling down leaves the handle open below;
  // MemoryDisk frees it even when its close fails.
  int close(FileHandle handle) override { return below_.close(handle); }
  int checkErasable(std::string_view name) override { return below_.checkErasable(name); }
  // The lower disk knows nothing of a denial made up in an override, so a derived disk that
  // invents one has to answer here too.
  DenialCause whyDenied(std::string_view name) override { return below_.whyDenied(name); }
  int checkCreatable(std::string_view name, std::string_view replacing) override {
    return below_.checkCreatable(name, replacing);
  }
  int checkWritable(std::string_view name) override { return below_.checkWritable(name); }
  int roomTaken(std::string_view name, std::uint64_t& bytes, std::uint64_t& fileSystem) override {
    return below_.roomTaken(name, bytes, fileSystem);
  }
  int lookAtLink(std::string_view name, LinkLook& look) override { return below_.lookAtLink(name, look); }
  int lookAtFile(std::string_view name, FileFacts& facts) override { return below_.lookAtFile(name, facts); }
  int room(std::string_view name, std::string_view replacing, DiskRoom& room) override {
    return below_.room(name, replacing, room);
  }
  int erase(std::string_view name) override { return below_.erase(name); }
  // A nonzero result need not mean that nothing moved: MemoryDisk returns kNotMadeDurable after a
  // rename that took place.
  int rename(std::string_view from, std::string_view to, bool replace) override {
    return below_.rename(from, to, replace);
  }
  void placeOutside(std::string_view hostPath) override { below_.placeOutside(hostPath); }
  int duplicate(std::string_view from, std::string_view to, std::string_view replacing, bool mayLink,
                Duplication& made) override {
    return below_.duplicate(from, to, replacing, mayLink, made);
  }
  int checkDuplicate(std::string_view from, std::string_view to, Duplication& way) override {
    return below_.checkDuplicate(from, to, way);
  }
  int makeDirectory(std::string_view name) override { return below_.makeDirectory(name); }
  int removeDirectory(std::string_view name) override { return below_.removeDirectory(name); }
  int countEntries(std::string_view name, std::uint64_t& entries) override {
    return below_.countEntries(name, entries);
  }
  // Does not pass through rename(), so a disk that changes renames must override both.
  int renameAsIs(std::string_view from, std::string_view to) override { return below_.renameAsIs(from, to); }
  int makeNameDurable(std::string_view name) override { return below_.makeNameDurable(name); }

 protected:
  // Lets a derived disk reach the lower one without passing through its own overrides.
  Disk& below() { return below_; }

 private:
  // Not owned: the lower disk must outlive this object.
  Disk& below_;
};

}  // namespace quorvex::testsupport
