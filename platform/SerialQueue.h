#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace quorvel::platform {

// Runs `work` on the main thread (the default main context's loop), soon, in the order of the
// calls. Safe to call from any thread.
void runOnMainThread(std::function<void()> work);

// A serial queue: one worker thread that runs the submitted jobs one after another, in submission order.
// The queue never waits for its jobs on destruction: the worker is detached and ends after the job it is
// running, so a long job never delays quitting. Jobs must therefore hold what they use themselves.
class SerialQueue {
 public:
  explicit SerialQueue(std::string label);
  ~SerialQueue();
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  const std::string& label() const { return label_; }
  void async(std::function<void()> job);

 private:
  struct Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
  };
  static void drain(std::shared_ptr<Shared> shared);

  std::string label_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace quorvel::platform
