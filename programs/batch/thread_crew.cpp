/*
 * Each thread sleeps on `wake` until `generation` moves past the number it last saw, runs the
 * shared task outside the lock with its own index, then takes itself off `running`. The last one
 * out signals `finished`, which waitForTask and, through it, stopCrew wait for.
 */
#include "batch/thread_crew.h"

namespace {

void serve(ThreadCrew& crew, size_t index) {
  // Matches the initial `generation`, so a task handed out before this thread first takes the lock
  // still counts as new.
  unsigned long long seen = 0;
  for (;;) {
    std::function<void(size_t)>* task = nullptr;
    {
      std::unique_lock lock(crew.mutex);
      crew.wake.wait(lock, [&] { return crew.closing || crew.generation != seen; });
      if (crew.generation == seen) return;  // closing, no task left
      seen = crew.generation;
      task = &crew.task;
    }
    (*task)(index);
    std::lock_guard lock(crew.mutex);
    if (--crew.running == 0) crew.finished.notify_all();
  }
}

}  // namespace

void startCrew(ThreadCrew& crew, size_t count) {
  for (size_t i = 0; i < count; ++i) crew.threads.emplace_back(serve, std::ref(crew), i);
}

void startTask(ThreadCrew& crew, std::function<void(size_t)> task) {
  {
    std::lock_guard lock(crew.mutex);
    crew.task = std::move(task);
    crew.running = crew.threads.size();
    ++crew.generation;
  }
  crew.wake.notify_all();
}

void waitForTask(ThreadCrew& crew) {
  std::unique_lock lock(crew.mutex);
  crew.finished.wait(lock, [&] { return crew.running == 0; });
}

void stopCrew(ThreadCrew& crew) {
  waitForTask(crew);
  {
    std::lock_guard lock(crew.mutex);
    crew.closing = true;
  }
  crew.wake.notify_all();
  for (std::thread& t : crew.threads) t.join();
  crew.threads.clear();
}
