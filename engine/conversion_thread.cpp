#include "engine/conversion_thread.h"

#ifndef _WIN32
#include <pthread.h>
#include <signal.h>
#endif

namespace quorvex {

ConversionThread::ConversionThread(const RecordConversion& kind) : kind_(kind), thread_([this] { work(); }) {}

ConversionThread::~ConversionThread() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void ConversionThread::start(ChunkJob& job) {
  {
    std::lock_guard lock(mutex_);
    job.done = false;
    job.failure = nullptr;
    job_ = &job;
  }
  changed_.notify_all();
}

void ConversionThread::wait(ChunkJob& job) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return job.done; });
  if (job.failure) std::rethrow_exception(job.failure);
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
    changed_.wait(lock, [this] { return stopping_ || job_ != nullptr; });
    if (stopping_) return;
    ChunkJob& job = *std::exchange(job_, nullptr);
    lock.unlock();
    try {
      job.codesAfter = job.codes;
      PresumedDates dates(job.presumedDate);
      ConversionContext context{job.codesAfter, dates};
      job.outcome = convertInOrder(kind_, job.records, job.before, context);
      job.dateRequests = dates.requests();
    } catch (...) {
      job.failure = std::current_exception();
    }
    lock.lock();
    job.done = true;
    changed_.notify_all();
  }
}

}  // namespace quorvex
