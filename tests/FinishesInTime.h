#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

// Runs the work on a thread of its own and fails the case, ending the program, when it
// has not finished after two minutes: work that loops for ever would otherwise hang the
// whole run. A guard, not a measurement: any sound run ends long before.
template <class Work> void finishesInTime(Work work, const char* what)
{
  std::packaged_task<void()> task(work);
  std::future<void> done = task.get_future();
  std::thread thread(std::move(task));
  if (done.wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
    ADD_FAILURE() << what << " did not finish";
    std::fprintf(stderr, "%s did not finish\n", what);
    std::_Exit(1);
  }
  thread.join();
  done.get();
}
