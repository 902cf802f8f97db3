/*
 * Converts several chunks at once, each from codes supplied in advance, and finishes each when the
 * output record in front of it is known. A job passes through start, handOver and wait on the
 * pass's thread; one that failed or is not trustworthy is done without the hand-over.
 */
#include "engine/conversion_workers.h"

#ifndef _WIN32
#include <pthread.h>
#include <signal.h>
#endif

#include <algorithm>

namespace quorvex {

ConversionWorkers::ConversionWorkers(const RecordConversion& kind, unsigned threads) : kind_(kind) {
  try {
    for (unsigned k = 0; k < threads; ++k) threads_.emplace_back([this] { work(); });
  } catch (...) {
    // The destructor does not run when the constructor throws, and destroying a joinable
    // std::thread terminates the program, so the threads already started are joined here.
    stop();
    throw;
  }
}

ConversionWorkers::~ConversionWorkers() { stop(); }

void ConversionWorkers::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

void ConversionWorkers::start(ChunkJob& job) {
  {
    std::lock_guard lock(mutex_);
    job.beforeKnown = false;
    job.done = false;
    job.failure = nullptr;
    queue_.push_back(&job);
  }
  changed_.notify_all();
}

void ConversionWorkers::handOver(ChunkJob& job, std::span<const std::uint8_t> before) {
  {
    std::lock_guard lock(mutex_);
    // The copy does not resize job.before, which holds one new record, so a longer span must not
    // be passed.
    std::copy(before.begin(), before.end(), job.before.begin());
    job.beforeKnown = true;
  }
  changed_.notify_all();
}

void ConversionWorkers::wait(ChunkJob& job) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return job.done; });
  if (job.failure) std::rethrow_exception(job.failure);
}

void ConversionWorkers::work() {
#ifndef _WIN32
  // Signals stay with the run's own thread, whose console handles them, as in a run without these.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
#endif
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    ChunkJob& job = *queue_.front();
    queue_.pop_front();
    lock.unlock();
    try {
      // The worker draws on a copy, so job.codes still stands at the chunk's first record
      // afterwards.
      RandomGenerator codes = job.codes;
      PresumedDates dates(job.presumedDate);
      job.outcome = job.ahead.convert(kind_, job.records, codes, dates, job.trustworthy);
      job.codesAfter = codes;
      job.dateRequests = dates.requests();
    } catch (...) {
      job.failure = std::current_exception();
    }
    lock.lock();
    // A chunk that could not be converted ahead is converted anew on the pass's thread: it needs
    // no record in front of it.
    const bool complete = !job.failure && job.trustworthy;
    if (complete) {
      // A worker keeps its thread while it waits here: with 2 threads, jobs 1 and 2 may both be
      // waiting, and job 3 starts only once one of them gets its record. Stopping also ends the
      // wait, as that record may never come.
      changed_.wait(lock, [&] { return stopping_ || job.beforeKnown; });
      if (stopping_) return;
      lock.unlock();
      job.ahead.complete(job.records, job.outcome.converted, job.before);
      lock.lock();
    }
    job.done = true;
    changed_.notify_all();
  }
}

}  // namespace quorvex
