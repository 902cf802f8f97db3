// The read-ahead and write-behind of one open file of the host's file system.
//
// Each open file has one buffer, so that a record-by-record pass costs a system call per buffer
// rather than per record. The buffer holds either bytes read ahead from the file, or bytes written
// but not yet handed to the system; the host gives the two calls that move bytes at an offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "toolkit/page_buffer.h"

namespace quorvex {

class BufferedFile {
 public:
  static constexpr std::size_t kBufferSize = 256 * 1024;

  BufferedFile() = default;
  BufferedFile(BufferedFile&&) = default;
  BufferedFile& operator=(BufferedFile&&) = default;
  virtual ~BufferedFile() = default;

  bool writable = false;
  bool wrote = false;

  // The Disk calls of the same names, on this file; each returns a DOS error number or 0.
  int read(std::span<std::uint8_t> into, std::size_t& got);
  int write(std::span<const std::uint8_t> bytes);
  int writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  int seek(std::uint64_t to);

  // Hands the pending writes to the system. The buffer is emptied even when that fails: the bytes
  // are lost and the failure is reported once.
  int flushPending();

 protected:
  // Reads until `count` bytes or the end of the file; `got` tells how many came.
  virtual int readFromFile(std::uint8_t* into, std::size_t count, std::uint64_t at, std::size_t& got) = 0;
  // Writes all `count` bytes, or fails.
  virtual int writeToFile(const std::uint8_t* bytes, std::size_t count, std::uint64_t at) = 0;

 private:
  enum class Holds { Nothing, ReadAhead, PendingWrites };

  // Makes the buffer hold bytes from `at` on, placed as far from a page boundary as `at` is: the
  // system copies between its cache and the buffer fastest so.
  void holdFrom(std::uint64_t at);

  Holds holds_ = Holds::Nothing;
  // Where the next read() or write() is, in the file. Only write() moves it while writes are pending,
  // and it moves it with them: pending writes always end at the position.
  std::uint64_t position_ = 0;
  // The held bytes belong in the file at [start_, start_ + length_).
  std::uint64_t start_ = 0;
  std::size_t length_ = 0;
  PageBuffer buffer_;  // room for kBufferSize bytes once used
  std::uint8_t* held_ = nullptr;
};

}  // namespace quorvex
