#pragma once
// Work for what a view shows now (thumbnails, covers): the view names the jobs it
// wants, most wanted first, and a job it stops wanting before a thread took it is
// dropped. So scrolling far never leaves a queue of pictures nobody looks at, and the
// view itself never waits: the jobs deliver their results on their own.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace orvane {

class VisibleWork {
 public:
  struct Job {
    std::string key;             // one job per key at a time
    std::function<void()> run;   // on a worker thread
  };

  explicit VisibleWork(int threads = defaultThreads());
  ~VisibleWork();  // drops what waits, lets running jobs end
  VisibleWork(const VisibleWork&) = delete;
  VisibleWork& operator=(const VisibleWork&) = delete;

  // Replaces the waiting jobs by these; a key already running is not started again.
  void want(std::vector<Job> jobs);
  // Adds to the waiting jobs, keeping the others.
  void add(Job job);
  std::size_t waiting() const;
  // True once nothing waits or runs (tests and benchmarks).
  bool idle() const;
  void waitUntilIdle() const;

  static int defaultThreads();

 private:
  void work();

  mutable std::mutex mutex_;
  mutable std::condition_variable wake_, settled_;
  std::deque<Job> waiting_;
  std::set<std::string> running_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace orvane
