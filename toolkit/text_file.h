// The configuration file's text lines, read and written through the Disk seam.
//
// A line ends at a carriage return (a line feed right behind it is skipped) or at a bare line feed.
// A Ctrl-Z (26) or the physical end ends the file; a last line without a line end still counts.
// Written lines end with CR LF. Lines longer than the 255 characters of the format are kept whole,
// so copying a file never loses a byte of a line.
//
// Every failure is given back as the disk's error number (0 for success); the caller decides what
// it means for the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/disk.h"

namespace quorvex {

inline constexpr std::uint8_t kEndOfTextFile = 26;  // Ctrl-Z

class LineReader {
 public:
  static constexpr std::size_t kDefaultChunk = 4096;

  // Reads the file `handle`, which stands at its start, as a newly opened file does. The file's
  // size is taken at the first call, so that each read asks for exactly the bytes that remain or a
  // chunk: any short read is then a real failure, never taken for the end of the file.
  LineReader(Disk& disk, FileHandle handle, std::size_t chunk = kDefaultChunk);

  // Tells whether the file is at its end: no byte is left, or the next byte is Ctrl-Z.
  int atEnd(bool& end);
  // Reads the next line, without its line end. At the end of the file it gives an empty line.
  int readLine(std::string& line);
  // Whether the reader stands at a Ctrl-Z, which ends the file before its physical end.
  bool atEndOfTextMark() const { return next_ < buffer_.size() && buffer_[next_] == kEndOfTextFile; }
  // Whether the last line read was ended by a Ctrl-Z rather than by a line end.
  bool lastLineCutByMark() const { return lastLineCut_; }

 private:
  int start();
  // Makes sure a byte is buffered unless the file is used up; `available` tells which.
  int fill(bool& available);

  Disk& disk_;
  FileHandle handle_;
  std::size_t chunk_;
  bool started_ = false;
  std::uint64_t remaining_ = 0;  // bytes of the file not yet read into the buffer
  std::vector<std::uint8_t> buffer_;
  std::size_t next_ = 0;  // the next unconsumed byte of the buffer
  bool lastLineCut_ = false;
};

class LineWriter {
 public:
  static constexpr std::size_t kDefaultChunk = 4096;

  // Writes to the open file `handle` at its current position, in chunks of about `chunk` bytes.
  LineWriter(Disk& disk, FileHandle handle, std::size_t chunk = kDefaultChunk);

  // Appends the line and CR LF. A failure of a chunk's write shows here or at flush.
  int writeLine(std::string_view line);
  // Hands every buffered byte to the disk. Must be called before the file is closed: what is still
  // buffered when the writer goes away is lost.
  int flush();

 private:
  Disk& disk_;
  FileHandle handle_;
  std::size_t chunk_;
  std::vector<std::uint8_t> buffer_;
};

}  // namespace quorvex
