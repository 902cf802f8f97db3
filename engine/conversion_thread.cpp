/*
 * Converts queued chunks on one background thread, strictly in turn, because each starts from the
 * record and codes the one before it left. The pass's thread queues a job, then waits for it
 * before using its results. One mutex guards the queue and flags, and the conversion itself runs
 * outside it.
 */
#include "engine/conversion_thread.h"

#ifndef _WIN32
#include <pthread.h>
#include <signal.h>
#endif

namespace quorvex {

// thread_ is declared last, so the mutex, queue and flags exist before work() can touch them.
ConversionThread::ConversionThread(const RecordConversion& kind, std::span<const std::uint8_t> before,
                                   const RandomGenerator& codes)
    : kind_(kind), last_(before.begin(), before.end()), codes_(codes), thread_([this] { work(); }) {}

ConversionThread::~ConversionThread() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void ConversionThread::queue(ChunkJob& job) {
  {
    std::lock_guard lock(mutex_);
    job.done = false;
    job.failure = nullptr;
    jobs_.push_back(&job);
  }
  changed_.notify_all();
}

void ConversionThread::wait(ChunkJob& job) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return job.done; });
  if (job.failure) std::rethrow_exception(job.failure);
}

void ConversionThread::restart(std::span<const std::uint8_t> before, const RandomGenerator& codes) {
  std::unique_lock lock(mutex_);
  // An empty queue is not enough: a job leaves it before it is converted, and busy_ covers that
  // time, when convert() still uses last_ and codes_.
  changed_.wait(lock, [&] { return jobs_.empty() && !busy_; });
  last_.assign(before.begin(), before.end());
  codes_ = codes;
}

void ConversionThread::convert(ChunkJob& job) {
  job.before = last_;
  job.codes = codes_;
  // Drawing on a copy keeps job.codes at the chunk's start, and leaves codes_ unchanged if the
  // conversion throws.
  job.codesAfter = codes_;
  PresumedDates dates(job.presumedDate);
  ConversionContext context{job.codesAfter, dates};
  job.outcome = convertInOrder(kind_, job.records, job.before, context);
  job.dateRequests = dates.requests();
  keepLastConverted(job.records, job.outcome, last_);
  codes_ = job.codesAfter;
}

void ConversionThread::work() {
#ifndef _WIN32
  // Signals stay with the run's own thread, whose console handles them, as in a run without this one.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
#endif
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (stopping_) return;
    ChunkJob& job = *jobs_.front();
    jobs_.pop_front();
    busy_ = true;
    lock.unlock();
    try {
      convert(job);
    } catch (...) {
      job.failure = std::current_exception();
    }
    lock.lock();
    busy_ = false;
    job.done = true;
    changed_.notify_all();
  }
}

}  // namespace quorvex
