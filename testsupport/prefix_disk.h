// A read-only disk that holds one file: bytes of a buffer that the test owns, as many as it chooses
// before each look, from its start or from further on. A sweep over files of every size serves them
// all from one buffer, without a copy per file. Anything that would change the disk fails with
// error 5.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "toolkit/disk.h"

namespace quorvex::testsupport {

// Answers the Disk calls from a window into the buffer: serve sets where the window starts and how
// long it is, open puts the position at its start, and read copies from there and moves the
// position on. There is one handle value and one position, so opens of the file are not
// independent: a second open rewinds the first. Until serve is called the file exists but is
// empty. The buffer is only referenced, so it must outlive the disk.
class PrefixDisk final : public Disk {
 public:
  PrefixDisk(std::string name, std::span<const std::uint8_t> buffer) : name_(std::move(name)), buffer_(buffer) {}

  // The file holds `size` bytes of the buffer from `from` on (at most those there are) from now on.
  void serve(std::size_t size, std::size_t from = 0) {
    // The start is limited first, so the subtraction below cannot wrap. With a buffer of 100
    // bytes, serve(50, 80) gives 20 bytes from 80, and serve(5, 200) gives an empty file. The
    // position stays as it was until the next open or seek.
    from_ = std::min(from, buffer_.size());
    size_ = std::min(size, buffer_.size() - from_);
  }

  int open(std::string_view name, OpenMode mode, FileHandle& handle) override {
    handle = kNotOpen;
    // The name is checked before the mode, so opening another name for writing reports a missing
    // file, not a refused one.
    if (name != name_) return kFileNotFound;
    if (mode == OpenMode::ReadWrite) return kAccessDenied;
    handle = kHandle;
    position_ = 0;
    return 0;
  }
  int create(std::string_view, std::string_view, FileHandle& handle) override {
    handle = kNotOpen;
    return kAccessDenied;
  }
  int read(FileHandle handle, std::span<std::uint8_t> into, std::size_t& got) override {
    got = 0;
    if (handle != kHandle) return kFileNotOpen;
    // A position at or past the end, after a seek or a smaller serve, leaves nothing to read
    // instead of wrapping to a huge count.
    const std::size_t available = position_ < size_ ? size_ - position_ : 0;
    got = std::min(into.size(), available);
    std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(from_ + position_), got, into.begin());
    position_ += got;
    // A short read still delivers its bytes along with the error: with size 10 and position 8, a
    // request for 4 copies 2, sets got to 2 and returns kReadPastEnd.
    return got == into.size() ? 0 : kReadPastEnd;
  }
  int write(FileHandle, std::span<const std::uint8_t>) override { return kAccessDenied; }
  int writeAt(FileHandle, std::uint64_t, std::span<const std::uint8_t>) override { return kAccessDenied; }
  int reserve(FileHandle, std::uint64_t) override { return kAccessDenied; }
  int startWriteback(FileHandle, std::uint64_t, std::uint64_t) override { return kAccessDenied; }
  int dropCache(FileHandle handle, std::uint64_t, std::uint64_t) override { return handle == kHandle ? 0 : kFileNotOpen; }
  int flush(FileHandle handle) override { return handle == kHandle ? 0 : kFileNotOpen; }
  int size(FileHandle handle, std::uint64_t& bytes) override {
    bytes = handle == kHandle ? size_ : 0;
    return handle == kHandle ? 0 : kFileNotOpen;
  }
  int allocated(FileHandle handle, std::uint64_t& bytes) override {
    bytes = handle == kHandle ? size_ : 0;
    return handle == kHandle ? 0 : kFileNotOpen;
  }
  int seek(FileHandle handle, std::uint64_t position) override {
    if (handle != kHandle) return kFileNotOpen;
    // Not checked against the size; a position past the end shows only at the next read.
    position_ = static_cast<std::size_t>(position);
    return 0;
  }
  int close(FileHandle handle) override { return handle == kHandle ? 0 : kFileNotOpen; }
  int checkErasable(std::string_view) override { return kAccessDenied; }
  int checkCreatable(std::string_view, std::string_view) override { return kAccessDenied; }
  int checkWritable(std::string_view) override { return kAccessDenied; }
  int room(std::string_view, std::string_view, DiskRoom& room) override {
    room = {};
    return 0;
  }
  int roomTaken(std::string_view, std::uint64_t& bytes, std::uint64_t& fileSystem) override {
    bytes = fileSystem = 0;
    return kFileNotFound;
  }
  int lookAtLink(std::string_view, LinkLook& look) override {
    look = {};
    return 0;
  }
  int erase(std::string_view) override { return kAccessDenied; }
  int rename(std::string_view, std::string_view, bool) override { return kAccessDenied; }
  void placeOutside(std::string_view) override {}
  int duplicate(std::string_view, std::string_view, std::string_view, bool, Duplication&) override {
    return kAccessDenied;
  }
  int checkDuplicate(std::string_view, std::string_view, Duplication&) override { return kAccessDenied; }
  int makeDirectory(std::string_view) override { return kAccessDenied; }
  int removeDirectory(std::string_view) override { return kAccessDenied; }
  int countEntries(std::string_view, std::uint64_t& entries) override {
    entries = 0;
    return kFileNotFound;
  }
  int renameAsIs(std::string_view, std::string_view) override { return kAccessDenied; }
  int makeNameDurable(std::string_view) override { return kAccessDenied; }
  // Only the return value tells whether the file is there; the facts stay at their defaults even
  // for the served name.
  int lookAtFile(std::string_view name, FileFacts& facts) override {
    facts = {};
    return name == name_ ? 0 : kFileNotFound;
  }

 private:
  static constexpr FileHandle kHandle = 1;
  std::string name_;
  std::span<const std::uint8_t> buffer_;
  std::size_t from_ = 0;
  std::size_t size_ = 0;
  // Counted from from_, not from the start of the buffer.
  std::size_t position_ = 0;
};

}  // namespace quorvex::testsupport
