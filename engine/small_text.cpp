#include "engine/small_text.h"

#include <span>

#include "toolkit/open_file.h"

namespace quorvex {

int readSmallText(Disk& disk, std::string_view name, std::string& text, std::uint64_t limit) {
  text.clear();
  OpenFile file(disk);
  if (int error = disk.open(name, OpenMode::Read, file.handle); error != 0) return error;
  std::uint64_t size = 0;
  if (int error = disk.size(file.handle, size); error != 0) return error;
  if (size > limit) return kAccessDenied;
  text.resize(static_cast<std::size_t>(size));
  std::size_t got = 0;
  if (int error = disk.read(file.handle, {reinterpret_cast<std::uint8_t*>(text.data()), text.size()}, got);
      error != 0) {
    text.clear();
    return error;
  }
  return file.close();
}

int writeText(Disk& disk, FileHandle handle, std::string_view text) {
  return disk.write(handle,
                    std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace quorvex
