#include "engine/pass_forms.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "toolkit/std_console.h"

namespace quorvex {

namespace {

// Converts the chunk's records in order, from the output record that the records before it left.
ChunkOutcome convertChunkInOrder(Carried& carried, RecordChunk& chunk, DateSource& dates) {
  ConversionContext context{carried.codes, dates};
  const ChunkOutcome outcome = convertInOrder(carried.conversion, chunk, carried.last, context);
  keepLastConverted(chunk, outcome, carried.last);
  return outcome;
}

// The pass's thread and a partner take the chunks in turn, the pass's thread the even ones and the
// partner the odd ones, and each reads, converts and writes its own chunk in its own buffer, so that
// a chunk's bytes stay in the caches of the processor that read them until they are written. The
// steps of both threads are put in one order, whichever thread comes to its step first:
//   - the disk operations in the order of the pass on one thread with a chunk read ahead: read 0,
//     read 1, then write k and read k + 2 for each k, never two at once;
//   - the conversions chunk after chunk, each from the output record, the codes and the clock that
//     the chunk before it left, so that every record is converted once and the clock read in record
//     order;
//   - a failure is told at the failed chunk's turn to be written: a read that failed, or a refused
//     record, after the chunk before it is written (and the chunk after it read), as on one thread;
//     the pass then ends, and no step after it is made. A step that throws (a system without the
//     memory for it) ends the pass at once, even a conversion ahead of the write before it, and
//     what it threw is thrown again on the pass's thread.
// Every step is made under the turn that the one before it handed on (a mutex and a condition), so
// the pass's files, the console and the carried state are only ever used by one thread at a time.
class ChunksInTurn {
 public:
  ChunksInTurn(PassFiles& files, Carried& carried, std::uint64_t records, std::size_t perChunk)
      : files_(files), carried_(carried), records_(records), perChunk_(perChunk),
        chunks_((records + perChunk - 1) / perChunk) {}

  // Reads, converts and writes the chunks from `first` on, every second one, each at its turn, in
  // `chunk`; returns when they are done or the pass has ended.
  void run(std::uint64_t first, RecordChunk& chunk) {
    for (std::uint64_t k = first; k < chunks_; k += 2) {
      if (!take(chunk, k)) return;
    }
  }

  // Ends the pass for both threads: what ended it has been told, or is thrown.
  void end(std::exception_ptr failure = nullptr) {
    hand([&] {
      ended_ = true;
      if (failure && !failure_) failure_ = failure;
    });
  }
  std::exception_ptr failure() {
    std::lock_guard lock(mutex_);
    return failure_;
  }

  // Once both threads are done: a chunk converted ahead of a chunk whose write failed is not one that
  // converting in turn would have come to, so the output record and the codes go back to what the
  // chunks up to the failed one left.
  void leaveWhatTheWrittenLeft() {
    std::lock_guard lock(mutex_);
    if (converted_ <= written_ + 1) return;
    const Before& before = before_[(written_ + 1) % 2];
    std::copy(before.last.begin(), before.last.end(), carried_.last.begin());
    carried_.codes = before.codes;
  }

 private:
  // Waits until the step's turn has come (true), or it never will: the pass has ended, or `never`.
  template <typename Ready, typename Never>
  bool await(Ready ready, Never never) {
    const auto due = [&] { return ended_ || never() || ready(); };
    std::unique_lock lock(mutex_);
    // The other thread's steps are watched for up to a millisecond, about what its write and read of
    // a chunk take, before this one sleeps: on a virtual machine a thread woken from its sleep came
    // back about 0.1 ms after its turn, once for every chunk (over 1,000,000 records, 1.26 times the
    // pass's own I/O with no watch, 1.09 with it). The watch gives the processor up between looks.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
    while (!due() && std::chrono::steady_clock::now() < until) {
      const std::uint64_t seen = steps_.load(std::memory_order_relaxed);
      lock.unlock();
      while (steps_.load(std::memory_order_acquire) == seen && std::chrono::steady_clock::now() < until) {
        std::this_thread::yield();
      }
      lock.lock();
    }
    turn_.wait(lock, due);
    return !ended_ && !never();
  }
  // Makes the step under the turn and hands the turn on, to a thread that sleeps or watches.
  template <typename Step>
  void hand(Step step) {
    {
      std::lock_guard lock(mutex_);
      step();
      steps_.fetch_add(1, std::memory_order_release);
    }
    turn_.notify_all();
  }

  bool take(RecordChunk& chunk, std::uint64_t k) {
    // The read, after the read of the chunk before it; none behind a read that failed.
    if (!await([&] { return reads_ == k; }, [&] { return unread_.has_value(); })) return false;
    chunk.place(k * perChunk_, static_cast<std::size_t>(std::min<std::uint64_t>(perChunk_, records_ - k * perChunk_)));
    const bool read = files_.readChunk(chunk);
    hand([&] {
      ++reads_;
      if (!read) unread_ = k;
    });
    // The conversion, from what the chunk before it left.
    ChunkOutcome outcome;
    if (read) {
      if (!await([&] { return converted_ == k; }, [&] { return stopped_; })) return false;
      Before& before = before_[k % 2];
      before.last.assign(carried_.last.begin(), carried_.last.end());
      before.codes = carried_.codes;
      outcome = convertChunkInOrder(carried_, chunk, carried_.dates);
      hand([&] {
        ++converted_;
        if (outcome.refusal) stopped_ = true;
      });
    }
    // The write, after the chunk before it is written and the one after it read.
    const auto written = [&] { return written_ == k && (reads_ >= std::min(k + 2, chunks_) || unread_); };
    if (!await(written, [] { return false; })) return false;
    if (!read) {
      files_.failRead();
      end();
      return false;
    }
    if (outcome.refusal) {
      files_.refuse(chunk.first() + outcome.converted + 1, *outcome.refusal);
      end();
      return false;
    }
    if (!files_.writeChunk(chunk)) {
      end();
      return false;
    }
    hand([&] { ++written_; });
    return true;
  }

  // What a chunk was converted from: the output record and the codes the chunk before it left.
  struct Before {
    std::vector<std::uint8_t> last;
    RandomGenerator codes;
  };

  PassFiles& files_;
  Carried& carried_;
  const std::uint64_t records_;
  const std::size_t perChunk_;
  const std::uint64_t chunks_;
  std::mutex mutex_;
  std::condition_variable turn_;
  std::uint64_t reads_ = 0;              // the chunks whose read has been made
  std::optional<std::uint64_t> unread_;  // the chunk whose read failed
  std::uint64_t converted_ = 0;          // the chunks whose conversion has been made, in order
  bool stopped_ = false;                 // a record was refused: no chunk after it is converted
  std::uint64_t written_ = 0;            // the chunks written
  bool ended_ = false;
  std::exception_ptr failure_;
  std::atomic<std::uint64_t> steps_{0};  // the steps handed on so far, for a thread that watches
  std::array<Before, 2> before_;         // of the last chunk each thread converted
};

}  // namespace

void convertInTurn(PassFiles& files, Carried& carried, std::uint64_t records, std::size_t perChunk) {
  RecordChunk chunk(carried.conversion.oldSize, carried.conversion.newSize, perChunk);
  for (std::uint64_t first = 0; first < records; first += perChunk) {
    chunk.place(first, static_cast<std::size_t>(std::min<std::uint64_t>(perChunk, records - first)));
    if (!files.readChunk(chunk)) return files.failRead();
    const ChunkOutcome outcome = convertChunkInOrder(carried, chunk, carried.dates);
    if (outcome.refusal) return files.refuse(first + outcome.converted + 1, *outcome.refusal);
    if (!files.writeChunk(chunk)) return;
  }
}

void convertAlongside(PassFiles& files, Carried& carried, std::uint64_t records, std::size_t perChunk) {
  if (records <= perChunk) return convertInTurn(files, carried, records, perChunk);
  ChunksInTurn turns(files, carried, records, perChunk);
  RecordChunk even(carried.conversion.oldSize, carried.conversion.newSize, perChunk);
  RecordChunk odd(carried.conversion.oldSize, carried.conversion.newSize, perChunk);
  std::thread partner;
  try {
    // The partner writes to the disk as this thread does, so only the console's signals are kept from
    // it, from its first instruction on: any other (a file grown past its limit) is the same on both.
    const ConsoleSignalsHeldBack held;
    partner = std::thread([&] {
      try {
        turns.run(1, odd);
      } catch (...) {
        turns.end(std::current_exception());
      }
    });
  } catch (const std::system_error&) {
    // A system that cannot start a thread gets the whole pass on this one.
    return convertInTurn(files, carried, records, perChunk);
  }
  try {
    turns.run(0, even);
  } catch (...) {
    turns.end(std::current_exception());
  }
  partner.join();
  if (std::exception_ptr failure = turns.failure()) std::rethrow_exception(failure);
  turns.leaveWhatTheWrittenLeft();
}

void convertOneRecord(PassFiles& files, Carried& carried) {
  std::vector<std::uint8_t> in(carried.conversion.oldSize, 0);
  if (int error = files.readStart(in); error != 0) files.failReadDesigned(error);
  ConversionContext context{carried.codes, carried.dates};
  if (auto refusal = carried.conversion.convert(in.data(), carried.last.data(), context)) {
    return files.refuse(1, *refusal);
  }
  files.writeStart(carried.last);
}

}  // namespace quorvex
