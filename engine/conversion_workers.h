// Threads that convert a pass's chunks ahead of their turn while the pass's own thread reads and
// writes. Every disk operation, every reading of the clock and every decision stays on the pass's
// thread, in file order; a worker only converts the chunk it is given, and completes it once it is
// handed the output record in front of it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "engine/record_chunk.h"

namespace quorvex {

// One chunk on its way from the pass's thread to a worker and back.
struct ChunkJob {
  ChunkJob(const RecordConversion& kind, std::size_t capacity)
      : records(kind.oldSize, kind.newSize, capacity), ahead(kind.newSize), before(kind.newSize) {}

  RecordChunk records;
  // Set before the job starts: the codes as they stand at the chunk's first record if every record
  // before it is converted, and the date the run read last ("" before the first reading).
  RandomGenerator codes;
  std::string presumedDate;

  // Set by the worker, once the job is done: what converting the chunk came to, whether it can be
  // trusted, the codes after it and how many dates its records took.
  ChunkOutcome outcome;
  bool trustworthy = true;
  RandomGenerator codesAfter;
  std::uint64_t dateRequests = 0;
  std::exception_ptr failure;

 private:
  friend class ConversionWorkers;
  AheadConversion ahead;
  std::vector<std::uint8_t> before;  // the output record in front of the chunk, once handed over
  bool beforeKnown = false;
  bool done = false;
};

class ConversionWorkers {
 public:
  // Starts the threads; throws std::system_error when the system cannot start one.
  ConversionWorkers(const RecordConversion& kind, unsigned threads);
  // Stops every thread after the chunk it is converting, done or not, and waits for them.
  ~ConversionWorkers();
  ConversionWorkers(const ConversionWorkers&) = delete;
  ConversionWorkers& operator=(const ConversionWorkers&) = delete;

  // Queues the job for the next free thread; jobs are taken in the order they are queued.
  void start(ChunkJob& job);
  // Hands the job the output record in front of its chunk, with which its thread completes it.
  void handOver(ChunkJob& job, std::span<const std::uint8_t> before);
  // Waits until the job is done, and throws again what converting it threw.
  void wait(ChunkJob& job);

 private:
  void work();
  void stop();

  const RecordConversion& kind_;
  std::mutex mutex_;
  std::condition_variable changed_;  // a job was queued, handed its record or done, or the threads stop
  std::deque<ChunkJob*> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace quorvex
