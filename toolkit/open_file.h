// An open file that is closed when it goes out of scope unless it was closed already, so that a
// fatal stop leaves no file open behind it. That close is not checked: the run is ending, or the
// file's failure has been told already.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "toolkit/disk.h"

namespace quorvex {

class OpenFile {
 public:
  explicit OpenFile(Disk& disk) : disk_(disk) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() {
    if (handle == kNotOpen) return;
    try {
      disk_.close(handle);
    } catch (...) {
      // A test disk that has "crashed" refuses everything; the run is over anyway.
    }
  }

  // Closes the file and tells how that went; the handle is gone either way.
  int close() { return disk_.close(std::exchange(handle, kNotOpen)); }

  FileHandle handle = kNotOpen;

 private:
  Disk& disk_;
};

// A temporary file from its creation until it takes the name of the file it replaces: on any other
// way out (a fatal stop above all) it is erased, unchecked, so that no part of a copy stays behind.
class TemporaryFile {
 public:
  TemporaryFile(Disk& disk, std::string_view name) : disk_(disk), name_(name) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (!made_) return;
    try {
      disk_.erase(name_);
    } catch (...) {
      // A test disk that has "crashed" refuses everything; the run is over anyway.
    }
  }

  void made() { made_ = true; }
  // The file has its new name: there is nothing left to erase.
  void renamed() { made_ = false; }

 private:
  Disk& disk_;
  std::string name_;
  bool made_ = false;
};

}  // namespace quorvex
