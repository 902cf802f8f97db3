// The figures the check and the look tell of sizes and of the room on a disk, and the room a file
// takes there.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace quorvex {

// The commit's record, or a backup's list: a few lines of names.
inline constexpr std::uint64_t kCommitRecordBytes = 1024;

// Digits grouped in threes, for counts beyond what numberText takes.
std::string groupedNumber(std::uint64_t n);

// Bytes in megabytes to one decimal ("2.7 MB", "under 0.1 MB").
std::string megabytes(std::uint64_t bytes);

// The free room and the need, as finely as it takes to tell them apart.
std::pair<std::string, std::string> roomFigures(std::uint64_t free, std::uint64_t needed);

// The room a file of `bytes` takes on a file system that sets room aside in blocks of `block` bytes:
// its blocks, and two more for the map of where they lie and a new block of the directory that
// takes its name.
std::uint64_t roomFor(std::uint64_t bytes, std::uint64_t block);

}  // namespace quorvex
