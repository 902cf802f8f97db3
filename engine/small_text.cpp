/*
 * Reads and writes short texts through the disk and takes them apart into lines, tab-separated
 * keys and values, and decimal numbers. Disk errors come back as nonzero codes, while text that
 * does not parse gives false or nullopt. The lines and values are views into the caller's text,
 * which must outlive them unchanged.
 */
#include "engine/small_text.h"

#include <cstdint>
#include <span>

#include "toolkit/open_file.h"

namespace quorvex {

int readSmallText(Disk& disk, std::string_view name, std::string& text, std::uint64_t limit) {
  text.clear();
  OpenFile file(disk);
  if (int error = disk.open(name, OpenMode::Read, file.handle); error != 0) return error;
  std::uint64_t size = 0;
  if (int error = disk.size(file.handle, size); error != 0) return error;
  // Checked before the resize, so an oversized file costs no memory; one of exactly limit bytes
  // passes.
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

bool decimalNumber(std::string_view text, std::uint64_t& number) {
  number = 0;
  if (text.empty() || text.size() > 20) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, since unsigned overflow would wrap: after 1844674407370955161 a 5
    // still fits, a 6 is refused.
    if (number > (UINT64_MAX - digit) / 10) return false;
    number = number * 10 + digit;
  }
  return true;
}

int writeText(Disk& disk, FileHandle handle, std::string_view text) {
  return disk.write(handle,
                    std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // The last line needs no newline, and a closing newline adds no empty line: "a\n\nb\n" gives
    // "a", "" and "b".
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::optional<std::string_view> keyedValue(std::string_view line, std::string_view key) {
  // The length test refuses an empty value and keeps the index of the tab in range.
  if (!line.starts_with(key) || line.size() <= key.size() + 1 || line[key.size()] != '\t') return std::nullopt;
  const std::string_view value = line.substr(key.size() + 1);
  if (value.find('\t') != std::string_view::npos) return std::nullopt;
  return value;
}

}  // namespace quorvex
