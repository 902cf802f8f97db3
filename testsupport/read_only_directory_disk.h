// The test disk as an unprivileged user sees it when one directory is read-only: files in it open
// and are rewritten in place as before, but no entry is made in it, removed from it or renamed
// there (error 5, as the host gives for EACCES).
#pragma once

#include <string>

#include "testsupport/forwarding_disk.h"
#include "testsupport/memory_disk.h"

namespace quorvex::testsupport {

class ReadOnlyDirectoryDisk final : public ForwardingDisk {
 public:
  ReadOnlyDirectoryDisk(MemoryDisk& disk, std::string directory)
      : ForwardingDisk(disk), disk_(disk), directory_(std::move(directory)) {}

  int create(std::string_view name, std::string_view replacing, FileHandle& handle) override;
  int checkErasable(std::string_view name) override;
  int checkCreatable(std::string_view name, std::string_view replacing) override;
  int erase(std::string_view name) override;
  int rename(std::string_view from, std::string_view to, bool replace) override;
  int duplicate(std::string_view from, std::string_view to, std::string_view replacing, bool mayLink,
                Duplication& made) override;
  int makeDirectory(std::string_view name) override;
  int removeDirectory(std::string_view name) override;
  int renameAsIs(std::string_view from, std::string_view to) override;
  DenialCause whyDenied(std::string_view name) override;

 private:
  bool inDirectory(std::string_view name) const;

  MemoryDisk& disk_;
  std::string directory_;
};

}  // namespace quorvex::testsupport
