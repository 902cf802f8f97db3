// The thread that converts a pass's chunks while the pass's own thread reads and writes. It converts
// the chunks it is handed one after the other, in the order they were handed over, each from the
// output record and the codes that the chunk before it left, so that it can run ahead of the chunk
// the pass writes by as many chunks as the pass has read; every disk operation, every reading of the
// clock and every decision stays on the pass's thread.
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
#include <utility>
#include <vector>

#include "engine/record_chunk.h"

namespace quorvex {

// One chunk on its way from the pass's thread to the conversion thread and back.
struct ChunkJob {
  ChunkJob(const RecordConversion& kind, std::size_t capacity)
      : records(kind.oldSize, kind.newSize, capacity), before(kind.newSize) {}

  RecordChunk records;
  // Set when the job is handed over: the date the run read last ("" before the first reading), which
  // every record of the chunk that takes a date is given.
  std::string presumedDate;

  // Set by the thread, once the job is done: the output record and the codes the chunk was converted
  // from, what converting it came to, the codes after it, how many dates its records took, and what
  // converting it threw.
  std::vector<std::uint8_t> before;
  RandomGenerator codes;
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
  // Starts the thread, which converts the first job it is handed from this output record and these
  // codes; throws std::system_error when the system cannot start a thread.
  ConversionThread(const RecordConversion& kind, std::span<const std::uint8_t> before, const RandomGenerator& codes);
  // Stops the thread after the chunk it is converting, and waits for it.
  ~ConversionThread();
  ConversionThread(const ConversionThread&) = delete;
  ConversionThread& operator=(const ConversionThread&) = delete;

  // Hands the thread the job, to be converted after every job handed over before it, from what that
  // one left. The job must not be in the thread's hands already.
  void queue(ChunkJob& job);
  // Waits until the job is done, and throws again what converting it threw.
  void wait(ChunkJob& job);
  // Waits until every job handed over is done; the next job handed over is converted from this
  // output record and these codes.
  void restart(std::span<const std::uint8_t> before, const RandomGenerator& codes);

 private:
  void work();
  void convert(ChunkJob& job);

  const RecordConversion& kind_;
  // What the chunks converted so far left: only the thread touches them while it has jobs.
  std::vector<std::uint8_t> last_;
  RandomGenerator codes_;
  std::mutex mutex_;
  std::condition_variable changed_;  // a job was handed over or done, or the thread stops
  std::deque<ChunkJob*> jobs_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace quorvex
