// How a run goes about converting its data files, apart from what it converts: how many threads
// convert each file's records, and how many records go together.
#pragma once

#include <cstddef>

#include "engine/convert_data_file.h"

namespace quorvex {

struct RunSettings {
  // 1 converts each file's records on the run's own thread, chunk after chunk; more convert chunks
  // ahead of their turn on threads of their own. More than two gain nothing: the file system lets
  // one writer into a file at a time, and two keep it busy.
  unsigned conversionThreads = 2;
  std::size_t recordsPerChunk = kRecordsPerChunk;
};

// The pass's settings for a conversion of `kind` in a run with `settings`.
inline ChunkedConversion chunkedConversion(const RunSettings& settings, const RecordKind& kind,
                                           RandomGenerator* codes = nullptr, ClockDates* dates = nullptr) {
  return {&kind, codes, dates, settings.conversionThreads, settings.recordsPerChunk};
}

// The number of conversion threads that `text` (an environment variable's value, or null) asks for:
// a whole number from 1 to 64; anything else gives `fallback`.
unsigned conversionThreadsFrom(const char* text, unsigned fallback);

}  // namespace quorvex
