// The test disk as an unprivileged user sees it when one directory is read-only: files in it open
// and are rewritten in place as before, but no entry is made in it, removed from it or renamed
// there (error 5, as the host gives for EACCES).
#pragma once

#include <string>

#include "toolkit/memory_disk.h"

namespace quorvex::reliability {

class ReadOnlyDirectoryDisk final : public Disk {
 public:
  ReadOnlyDirectoryDisk(MemoryDisk& disk, std::string directory) : disk_(disk), directory_(std::move(directory)) {}

  int open(std::string_view name, OpenMode mode, FileHandle& handle) override { return disk_.open(name, mode, handle); }
  int create(std::string_view name, FileHandle& handle) override;
  int read(FileHandle handle, std::span<std::uint8_t> into, std::size_t& got) override {
    return disk_.read(handle, into, got);
  }
  int write(FileHandle handle, std::span<const std::uint8_t> bytes) override { return disk_.write(handle, bytes); }
  int flush(FileHandle handle) override { return disk_.flush(handle); }
  int size(FileHandle handle, std::uint64_t& bytes) override { return disk_.size(handle, bytes); }
  int seek(FileHandle handle, std::uint64_t position) override { return disk_.seek(handle, position); }
  int close(FileHandle handle) override { return disk_.close(handle); }
  int checkErasable(std::string_view name) override;
  int erase(std::string_view name) override;
  int rename(std::string_view from, std::string_view to, bool replace) override;

 private:
  bool inDirectory(std::string_view name) const;

  MemoryDisk& disk_;
  std::string directory_;
};

}  // namespace quorvex::reliability
