#include "engine/room_figures.h"

namespace quorvex {

namespace {

constexpr std::uint64_t kMegabyte = 1000 * 1000;
// What a file system may take beside a file's own blocks: its map of where the blocks lie, and a new
// block of the directory that takes its name.
constexpr std::uint64_t kBlocksBesideEachFile = 2;

// Megabytes to two decimals, or bytes: for two figures that read the same in tenths.
std::string finerMegabytes(std::uint64_t bytes, bool inBytes) {
  if (inBytes) return groupedNumber(bytes) + " bytes";
  const std::uint64_t hundredths = (bytes + kMegabyte / 200) / (kMegabyte / 100);
  const std::string cents = std::to_string(hundredths % 100);
  return groupedNumber(hundredths / 100) + "." + (cents.size() == 1 ? "0" + cents : cents) + " MB";
}

}  // namespace

std::string groupedNumber(std::uint64_t n) {
  std::string digits = std::to_string(n);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

std::string megabytes(std::uint64_t bytes) {
  if (bytes > 0 && bytes < kMegabyte / 20) return "under 0.1 MB";
  const std::uint64_t tenths = (bytes + kMegabyte / 20) / (kMegabyte / 10);
  return groupedNumber(tenths / 10) + "." + std::to_string(tenths % 10) + " MB";
}

std::pair<std::string, std::string> roomFigures(std::uint64_t free, std::uint64_t needed) {
  if (megabytes(free) != megabytes(needed) || free == needed) return {megabytes(free), megabytes(needed)};
  const bool inBytes = finerMegabytes(free, false) == finerMegabytes(needed, false);
  return {finerMegabytes(free, inBytes), finerMegabytes(needed, inBytes)};
}

std::uint64_t roomFor(std::uint64_t bytes, std::uint64_t block) {
  return (bytes + block - 1) / block * block + kBlocksBesideEachFile * block;
}

}  // namespace quorvex
