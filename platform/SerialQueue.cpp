/*
 * Runs jobs on a detached worker thread and hands functions to GLib's main loop. The queue object
 * and its worker share one State, in which the mutex guards the job list and the stop flag.
 * Functions given to GLib travel as heap copies that deletePosted frees when their source is
 * destroyed.
 */
#include "platform/SerialQueue.h"

#include <glib-unix.h>
#include <glib.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace quorvel::platform {

struct SerialQueue::State {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> jobs;  // guarded by mutex
  bool stopping = false;                   // guarded by mutex

  void run() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return stopping || !jobs.empty(); });
        // Tested before the jobs are looked at, so stopping wins over waiting work.
        if (stopping) return;
        job = std::move(jobs.front());
        jobs.pop_front();
      }
      // Called with the mutex released, so a job may itself call async() and the queue can be
      // dropped while it runs.
      job();
    }
  }
};

SerialQueue::SerialQueue() : state_(std::make_shared<State>()) {
  // The thread captures its own shared pointer, not this, which keeps the mutex and the condition
  // variable alive after the queue object is gone.
  std::thread([state = state_] { state->run(); }).detach();
}

SerialQueue::~SerialQueue() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    state_->jobs.clear();
  }
  state_->wake.notify_all();
}

void SerialQueue::async(std::function<void()> job) {
  {
    std::lock_guard lock(state_->mutex);
    state_->jobs.push_back(std::move(job));
  }
  state_->wake.notify_one();
}

namespace {
gboolean runPosted(gpointer data) {
  auto* function = static_cast<std::function<void()>*>(data);
  (*function)();
  // Removes the source after one run, which in turn frees the function.
  return G_SOURCE_REMOVE;
}
void deletePosted(gpointer data) { delete static_cast<std::function<void()>*>(data); }
}  // namespace

void postToMainThread(std::function<void()> function) {
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, runPosted, new std::function<void()>(std::move(function)),
                             deletePosted);
}

void runOnLaterTurn(std::function<void()> function) {
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, runPosted, new std::function<void()>(std::move(function)), deletePosted);
}

bool runMainLoopTurn(bool mayBlock) { return g_main_context_iteration(nullptr, mayBlock ? TRUE : FALSE) != FALSE; }

void watchReadable(int fd, std::function<void()> onReadable) {
  g_unix_fd_add_full(
      G_PRIORITY_DEFAULT, fd, G_IO_IN,
      [](int, GIOCondition, gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        // Keeps the source installed, so the function is not freed and runs again at the next
        // readiness.
        return G_SOURCE_CONTINUE;
      },
      new std::function<void()>(std::move(onReadable)), deletePosted);
}

}  // namespace quorvel::platform
