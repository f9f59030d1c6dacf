#pragma once

#include <functional>
#include <memory>

namespace quorvel::platform {

// A serial work queue: one thread of its own runs the submitted jobs one after another, first in first
// out. Jobs must not throw (an escaping exception ends the process, as on any thread).
//
// Dropping the queue never waits for a job that is running: the thread finishes the job at hand, skips
// what is still waiting and ends on its own (its state outlives the queue object). So a long child run
// on the queue never delays the end of the process.
class SerialQueue {
 public:
  SerialQueue();
  ~SerialQueue();
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  // Appends a job; returns at once.
  void async(std::function<void()> job);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// Runs the function on the main thread's main loop (GLib's default main context) and returns at once;
// called on the main thread itself it runs the function at once. Safe from any thread.
void postToMainThread(std::function<void()> function);

// Runs the function on a later turn of the main loop (an idle source of GLib's default main context),
// never before this call returns, even on the main thread. For releasing an object from inside its own
// callback.
void runOnLaterTurn(std::function<void()> function);

// Runs one turn of the main loop on the calling thread: dispatches what is ready, first waiting for
// something to be ready when `mayBlock`. True when anything was dispatched. For code that drives the main
// loop itself (tests, benchmarks) rather than running it.
bool runMainLoopTurn(bool mayBlock);

// Calls `onReadable` on the main loop each time the descriptor becomes readable (for a listening socket: a
// connection waits), for the rest of the process. The descriptor must stay open as long.
void watchReadable(int fd, std::function<void()> onReadable);

}  // namespace quorvel::platform
