#include "platform/SerialQueue.h"

#include <glib.h>

namespace quorvel::platform {

namespace {

gboolean runOnce(gpointer data) {
  std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(data));
  (*work)();
  return G_SOURCE_REMOVE;
}

}  // namespace

void runOnMainThread(std::function<void()> work) {
  // An idle source of default priority on the default context, which the main loop runs; sources of
  // equal priority run in the order they were added.
  g_idle_add_full(G_PRIORITY_DEFAULT, runOnce, new std::function<void()>(std::move(work)), nullptr);
}

SerialQueue::SerialQueue(std::string label) : label_(std::move(label)), shared_(std::make_shared<Shared>()) {
  std::thread(drain, shared_).detach();
}

SerialQueue::~SerialQueue() {
  std::lock_guard lock(shared_->mutex);
  shared_->stopping = true;
  shared_->jobs.clear();
  shared_->wake.notify_all();
}

void SerialQueue::async(std::function<void()> job) {
  std::lock_guard lock(shared_->mutex);
  shared_->jobs.push_back(std::move(job));
  shared_->wake.notify_one();
}

void SerialQueue::drain(std::shared_ptr<Shared> shared) {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(shared->mutex);
      shared->wake.wait(lock, [&] { return shared->stopping || !shared->jobs.empty(); });
      if (shared->stopping) return;
      job = std::move(shared->jobs.front());
      shared->jobs.pop_front();
    }
    job();
  }
}

}  // namespace quorvel::platform
