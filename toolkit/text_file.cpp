#include "toolkit/text_file.h"

#include <algorithm>
#include <span>

namespace quorvex {

namespace {

constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kLineFeed = 10;

}  // namespace

LineReader::LineReader(Disk& disk, FileHandle handle, std::size_t chunk)
    : disk_(disk), handle_(handle), chunk_(std::max<std::size_t>(chunk, 1)) {}

int LineReader::start() {
  if (started_) return 0;
  std::uint64_t size = 0;
  if (int error = disk_.size(handle_, size)) return error;
  remaining_ = size;
  started_ = true;
  return 0;
}

int LineReader::fill(bool& available) {
  if (int error = start()) return error;
  if (next_ < buffer_.size()) {
    available = true;
    return 0;
  }
  buffer_.clear();
  next_ = 0;
  if (remaining_ == 0) {
    available = false;
    return 0;
  }
  buffer_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, chunk_)));
  std::size_t got = 0;
  int error = disk_.read(handle_, std::span<std::uint8_t>(buffer_), got);
  // Exactly the bytes that the file still holds were asked for, so fewer is a failure too.
  if (error == 0 && got != buffer_.size()) error = kReadPastEnd;
  if (error != 0) {
    buffer_.clear();
    return error;
  }
  remaining_ -= buffer_.size();
  available = true;
  return 0;
}

int LineReader::atEnd(bool& end) {
  bool available = false;
  if (int error = fill(available)) return error;
  end = !available || buffer_[next_] == kEndOfTextFile;
  return 0;
}

int LineReader::readLine(std::string& line) {
  line.clear();
  lastLineCut_ = false;
  for (;;) {
    bool available = false;
    if (int error = fill(available)) return error;
    if (!available) return 0;
    // Take the run of ordinary characters in the buffer at once.
    auto begin = buffer_.begin() + static_cast<std::ptrdiff_t>(next_);
    auto stop = std::find_if(begin, buffer_.end(), [](std::uint8_t c) {
      return c == kCarriageReturn || c == kLineFeed || c == kEndOfTextFile;
    });
    line.append(begin, stop);
    next_ = static_cast<std::size_t>(stop - buffer_.begin());
    if (stop == buffer_.end()) continue;
    std::uint8_t ending = *stop;
    if (ending == kEndOfTextFile) {
      lastLineCut_ = true;  // left in place: the file ends here
      return 0;
    }
    ++next_;
    if (ending == kCarriageReturn) {
      // A line feed behind the carriage return belongs to the same line end, even across chunks.
      if (int error = fill(available)) return error;
      if (available && buffer_[next_] == kLineFeed) ++next_;
    }
    return 0;
  }
}

LineWriter::LineWriter(Disk& disk, FileHandle handle, std::size_t chunk)
    : disk_(disk), handle_(handle), chunk_(std::max<std::size_t>(chunk, 1)) {}

int LineWriter::writeLine(std::string_view line) {
  buffer_.insert(buffer_.end(), line.begin(), line.end());
  buffer_.push_back(kCarriageReturn);
  buffer_.push_back(kLineFeed);
  if (buffer_.size() >= chunk_) return flush();
  return 0;
}

int LineWriter::flush() {
  if (buffer_.empty()) return 0;
  int error = disk_.write(handle_, std::span<const std::uint8_t>(buffer_));
  // Once handed over the bytes are the disk's, whether it took them or not: a retry would
  // write them twice.
  buffer_.clear();
  return error;
}

}  // namespace quorvex
