// How a run goes about converting its data files, apart from what it converts: how many threads
// convert each file's records, and how many records go together.
#pragma once

#include <cstddef>
#include <string>

namespace quorvex {

// The records a pass reads, converts and writes together, at most: a chunk's old and new records are
// each read and written in one call, under 2 MiB.
inline constexpr std::size_t kRecordsPerChunk = 1000;

struct RunSettings {
  // 1 converts each file's records on the run's own thread, chunk after chunk; more convert chunks
  // ahead of their turn on threads of their own. More than two gain nothing: the file system lets
  // one writer into a file at a time, and two keep it busy.
  unsigned conversionThreads = 2;
  std::size_t recordsPerChunk = kRecordsPerChunk;
  // --backup=DIR: the directory that the run keeps every file it replaces or deletes in, as the
  // operator named it (a host path, relative to the game directory unless absolute); empty for none.
  std::string backupDirectory{};
  // The name the program was started under, and the game directory of -C (empty without it), for
  // the line that tells how to put a backup back; the program's installed name where empty.
  std::string programName{};
  std::string gameDirectory{};
};

// The number of conversion threads that `text` (an environment variable's value, or null) asks for:
// a whole number from 1 to 64; anything else gives `fallback`.
unsigned conversionThreadsFrom(const char* text, unsigned fallback);

}  // namespace quorvex
