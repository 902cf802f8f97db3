#include "toolkit/replacement.h"

#include <utility>

namespace quorvex {

Replacement::Replacement(Disk& disk, std::string_view replaced, std::string_view temporary)
    : disk_(disk), replaced_(replaced), temporary_(temporary) {}

Replacement::~Replacement() {
  try {
    if (handle_ != kNotOpen) disk_.close(handle_);
    if (made_) disk_.erase(temporary_);
  } catch (...) {
    // A test disk that has "crashed" refuses everything; the run is over anyway.
  }
}

int Replacement::create() {
  const int error = disk_.create(temporary_, replaced_, handle_);
  if (error == 0) made_ = true;
  return error;
}

int Replacement::open() { return disk_.open(temporary_, OpenMode::ReadWrite, handle_); }

// The handle is forgotten before the disk closes it, so the destructor does not close it again
// after a failure.
int Replacement::close() { return disk_.close(std::exchange(handle_, kNotOpen)); }

bool Replacement::erasable() { return disk_.checkErasable(replaced_) == 0; }

int Replacement::replace(bool erasable) {
  const int error = disk_.rename(temporary_, replaced_, erasable);
  // Not made durable, the rename took place all the same: the temporary name is gone.
  if (tookPlace(error)) made_ = false;
  return error;
}

int Replacement::discard() {
  if (!made_) return 0;
  const int error = disk_.erase(temporary_);
  // After a failed erase made_ stays set, and the destructor tries once more.
  if (error == 0) made_ = false;
  return error;
}

}  // namespace quorvex
