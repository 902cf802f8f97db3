// A file rewritten through a temporary file beside it: the temporary file is created new, written,
// made durable by its close, and then takes the old file's name in one rename, which keeps the old
// file's owner, mode and link (the disk sees to that). On every other way out, a fatal stop above
// all, the temporary file is erased, so that no part of a copy stays behind. Callers report each
// step's failure their own way (an alert, or a fatal stop); this only does the steps.
#pragma once

#include <string>
#include <string_view>

#include "toolkit/disk.h"

namespace quorvex {

class Replacement {
 public:
  Replacement(Disk& disk, std::string_view replaced, std::string_view temporary);
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;
  // Closes the temporary file if it is open and erases it if it has not taken its new name, neither
  // checked: the run is ending, or the failure has been told already.
  ~Replacement();

  const std::string& replaced() const { return replaced_; }
  const std::string& temporary() const { return temporary_; }

  // Creates the temporary file, new and private (a leftover of its name is removed first), open for
  // writing; `handle()` is then the temporary file.
  int create();
  // Opens the temporary file again, for reading and writing, after it was closed.
  int open();
  FileHandle handle() const { return handle_; }
  // Closes the temporary file, which makes what was written to it durable. The handle is gone either
  // way.
  int close();

  // Puts the temporary file in the replaced file's place. The replaced file is never erased on its
  // own: where it can give up its name (`erasable`), one atomic rename replaces it, so the name never
  // stands for a missing or partial file; where it cannot (read-only), the rename does not replace
  // and fails, and both files stay.
  int replace(bool erasable);
  // Whether the replaced file can give up its name, as replace() would find it.
  bool erasable();
  // Erases the temporary file now, where it is there and not in place.
  int discard();
  // Leaves the temporary file where it is, whatever comes: another record says what becomes of it.
  void keep() { made_ = false; }
  // Takes the temporary file, made another way (a copy, a link), as its own from here: it is erased
  // on every way out as if create() had made it.
  void adopt() { made_ = true; }

  bool made() const { return made_; }

 private:
  Disk& disk_;
  std::string replaced_;
  std::string temporary_;
  FileHandle handle_ = kNotOpen;
  bool made_ = false;  // the temporary file is there and has not taken the replaced file's name
};

}  // namespace quorvex
