#pragma once
// A fixed set of threads that run one task at a time, each with its own
// index: started once for a table rather than once for each window of rows.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

struct ThreadCrew {
  std::mutex mutex;
  std::condition_variable wake, finished;
  std::function<void(size_t)> task;  ///< called as task(thread index)
  unsigned long long generation = 0; ///< counts the tasks started
  size_t running = 0;                ///< threads still on the task in hand
  bool closing = false;
  std::vector<std::thread> threads;
};

/// Starts `count` threads that wait for a task.
void startCrew(ThreadCrew& crew, size_t count);
/// Hands every thread the task; returns at once. The last task must be finished.
void startTask(ThreadCrew& crew, std::function<void(size_t)> task);
/// Returns when every thread has finished the task in hand.
void waitForTask(ThreadCrew& crew);
/// Ends the threads (once the task in hand is finished) and joins them.
void stopCrew(ThreadCrew& crew);
