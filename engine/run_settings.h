// How a run goes about converting its data files, apart from what it converts: whether a thread of
// its own converts each file's records, and how many records go together.
#pragma once

#include <cstddef>

namespace quorvex {

// The records a pass reads, converts and writes together, at most: a chunk's old and new records are
// each read and written in one call of the disk.
inline constexpr std::size_t kRecordsPerChunk = 1000;

struct RunSettings {
  // With it, a thread of its own converts each chunk while the run's thread writes the chunk before
  // and reads the one after; without it, the run's thread converts the chunks itself, one after the
  // other between reading and writing them, as on a system that cannot start a thread.
  bool conversionThread = true;
  std::size_t recordsPerChunk = kRecordsPerChunk;
};

}  // namespace quorvex
