// The thread that converts a pass's chunks while the pass's own thread reads and writes. It converts
// one chunk at a time, from the output record and the codes it is given with the chunk; every disk
// operation, every reading of the clock and every decision stays on the pass's thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/record_chunk.h"

namespace quorvex {

// One chunk on its way from the pass's thread to the conversion thread and back.
struct ChunkJob {
  ChunkJob(const RecordConversion& kind, std::size_t capacity)
      : records(kind.oldSize, kind.newSize, capacity), before(kind.newSize) {}

  RecordChunk records;
  // Set before the job starts: the output record and the codes that the records in front of the
  // chunk left, and the date the run read last ("" before the first reading), which every record of
  // the chunk that takes a date is given.
  std::vector<std::uint8_t> before;
  RandomGenerator codes;
  std::string presumedDate;

  // Set by the thread, once the job is done: what converting the chunk came to, the codes after it,
  // how many dates its records took, and what converting it threw.
  ChunkOutcome outcome;
  RandomGenerator codesAfter;
  std::uint64_t dateRequests = 0;
  std::exception_ptr failure;

 private:
  friend class ConversionThread;
  bool done = true;
};

class ConversionThread {
 public:
  // Starts the thread; throws std::system_error when the system cannot start one.
  explicit ConversionThread(const RecordConversion& kind);
  // Stops the thread after the chunk it is converting, and waits for it.
  ~ConversionThread();
  ConversionThread(const ConversionThread&) = delete;
  ConversionThread& operator=(const ConversionThread&) = delete;

  // Hands the thread the job, which must be the only one not yet done.
  void start(ChunkJob& job);
  // Waits until the job is done, and throws again what converting it threw.
  void wait(ChunkJob& job);

 private:
  void work();

  const RecordConversion& kind_;
  std::mutex mutex_;
  std::condition_variable changed_;  // a job was started or done, or the thread stops
  ChunkJob* job_ = nullptr;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace quorvex
