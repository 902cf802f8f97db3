#include "toolkit/buffered_file.h"

#include <algorithm>
#include <cstring>

#include "toolkit/error_numbers.h"

namespace quorvex {

void BufferedFile::holdFrom(std::uint64_t at) {
  if (held_ == nullptr) buffer_ = PageBuffer(kBufferSize);
  start_ = at;
  length_ = 0;
  held_ = buffer_.at(at, kBufferSize).data();
}

int BufferedFile::flushPending() {
  if (holds_ != Holds::PendingWrites) return 0;
  const int error = writeToFile(held_, length_, start_);
  holds_ = Holds::Nothing;
  length_ = 0;
  return error;
}

int BufferedFile::read(std::span<std::uint8_t> into, std::size_t& got) {
  got = 0;
  if (int error = flushPending(); error != 0) return error;
  std::size_t done = 0;
  while (done < into.size()) {
    if (holds_ == Holds::ReadAhead && position_ >= start_ && position_ < start_ + length_) {
      const std::size_t offset = static_cast<std::size_t>(position_ - start_);
      const std::size_t take = std::min(into.size() - done, length_ - offset);
      std::memcpy(into.data() + done, held_ + offset, take);
      done += take;
      position_ += take;
      continue;
    }
    std::size_t came = 0;
    int error = 0;
    if (into.size() - done >= kBufferSize) {
      // A read as large as the buffer goes straight into place.
      error = readFromFile(into.data() + done, into.size() - done, position_, came);
      done += came;
      position_ += came;
      if (error == 0) break;
    } else {
      holds_ = Holds::Nothing;
      holdFrom(position_);
      error = readFromFile(held_, kBufferSize, position_, came);
      if (error == 0 && came > 0) {
        holds_ = Holds::ReadAhead;
        length_ = came;
        continue;
      }
      if (error == 0) break;  // the end of the file
    }
    got = done;
    return error;
  }
  got = done;
  return done == into.size() ? 0 : kReadPastEnd;
}

int BufferedFile::write(std::span<const std::uint8_t> bytes) {
  if (!writable) return kAccessDenied;
  if (bytes.empty()) return 0;
  wrote = true;
  if (holds_ == Holds::ReadAhead) holds_ = Holds::Nothing;
  // Pending writes always end at the position (read, seek and writeAt hand them over first), so
  // these bytes go on behind them.
  std::size_t done = 0;
  while (done < bytes.size()) {
    if (holds_ != Holds::PendingWrites) {
      holdFrom(position_);
      holds_ = Holds::PendingWrites;
    }
    const std::size_t take = std::min(bytes.size() - done, kBufferSize - length_);
    std::memcpy(held_ + length_, bytes.data() + done, take);
    length_ += take;
    position_ += take;
    done += take;
    if (length_ == kBufferSize) {
      if (int error = flushPending(); error != 0) return error;
    }
  }
  return 0;
}

int BufferedFile::writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  if (!writable) return kAccessDenied;
  // What write() holds goes first, so that the writes reach the file in the order they were made.
  if (int error = flushPending(); error != 0) return error;
  if (bytes.empty()) return 0;
  if (holds_ == Holds::ReadAhead && offset < start_ + length_ && start_ < offset + bytes.size()) {
    holds_ = Holds::Nothing;
  }
  wrote = true;
  return writeToFile(bytes.data(), bytes.size(), offset);
}

int BufferedFile::seek(std::uint64_t to) {
  if (int error = flushPending(); error != 0) return error;
  position_ = to;  // the read-ahead stays valid: a read checks that it covers the position
  return 0;
}

}  // namespace quorvex
