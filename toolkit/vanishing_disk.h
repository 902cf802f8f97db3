// A test disk on which a file vanishes while its erasure is checked, so that the rename which follows
// finds its name free: the one way a delete alert can be followed by a rename that works.
#pragma once

#include "toolkit/memory_disk.h"

namespace quorvex {

class VanishingDisk final : public Disk {
 public:
  explicit VanishingDisk(MemoryDisk& disk) : disk_(disk) {}
  int open(std::string_view n, OpenMode m, FileHandle& h) override { return disk_.open(n, m, h); }
  int create(std::string_view n, FileHandle& h) override { return disk_.create(n, h); }
  int read(FileHandle h, std::span<std::uint8_t> b, std::size_t& got) override { return disk_.read(h, b, got); }
  int write(FileHandle h, std::span<const std::uint8_t> b) override { return disk_.write(h, b); }
  int flush(FileHandle h) override { return disk_.flush(h); }
  int size(FileHandle h, std::uint64_t& bytes) override { return disk_.size(h, bytes); }
  int seek(FileHandle h, std::uint64_t p) override { return disk_.seek(h, p); }
  int close(FileHandle h) override { return disk_.close(h); }
  int checkErasable(std::string_view n) override {
    disk_.erase(n);
    return kAccessDenied;
  }
  int erase(std::string_view n) override { return disk_.erase(n); }
  int rename(std::string_view f, std::string_view t, bool r) override { return disk_.rename(f, t, r); }

 private:
  MemoryDisk& disk_;
};

}  // namespace quorvex
