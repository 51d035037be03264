/*
 * Runs jobs on a fixed set of threads that take them from the front of one queue. Under the mutex
 * a key moves from the queue to the running set, and new jobs are checked against both, so no key
 * runs twice at once.
 */
#include "picker/VisibleWork.h"

#include <algorithm>

namespace orvane {

int VisibleWork::defaultThreads() {
  // hardware_concurrency() may return 0 when the count is unknown; the clamp then gives 2.
  return int(std::clamp(std::thread::hardware_concurrency(), 2u, 4u));
}

VisibleWork::VisibleWork(int threads) {
  for (int i = 0; i < std::max(1, threads); ++i) threads_.emplace_back([this] { work(); });
}

VisibleWork::~VisibleWork() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    waiting_.clear();
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void VisibleWork::want(std::vector<Job> jobs) {
  {
    std::lock_guard lock(mutex_);
    waiting_.clear();
    std::set<std::string> seen;
    for (Job& job : jobs)
      if (!running_.count(job.key) && seen.insert(job.key).second) waiting_.push_back(std::move(job));
  }
  wake_.notify_all();
  // An empty list can make the pool idle without a job ending, so waiters are woken here too.
  settled_.notify_all();
}

void VisibleWork::add(Job job) {
  {
    std::lock_guard lock(mutex_);
    if (running_.count(job.key)) return;
    for (const Job& w : waiting_)
      if (w.key == job.key) return;
    waiting_.push_back(std::move(job));
  }
  wake_.notify_one();
}

std::size_t VisibleWork::waiting() const {
  std::lock_guard lock(mutex_);
  return waiting_.size();
}

bool VisibleWork::idle() const {
  std::lock_guard lock(mutex_);
  return waiting_.empty() && running_.empty();
}

void VisibleWork::waitUntilIdle() const {
  std::unique_lock lock(mutex_);
  settled_.wait(lock, [this] { return waiting_.empty() && running_.empty(); });
}

void VisibleWork::work() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (stopping_) return;
    Job job = std::move(waiting_.front());
    waiting_.pop_front();
    running_.insert(job.key);
    // Unlocked so that other workers can take jobs meanwhile and the job itself may call add() or
    // want(). An exception leaving run() would end the process.
    lock.unlock();
    job.run();
    lock.lock();
    running_.erase(job.key);
    if (waiting_.empty() && running_.empty()) settled_.notify_all();
  }
}

}  // namespace orvane
