// Tasks share nothing: each thread drives its own task's scratch arena.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "devhost/runtime/task.h"

namespace devhost {
namespace {

// Each round marks the task's scratch arena, makes a request of 100 to 399 bytes and one of 70000,
// writes into both, and releases to the mark. ok is cleared if the arena is not back at the mark.
void churn(Task& task, int rounds, bool& ok) {
  SCRPOOL* pool = task.tcb()->scratch;
  for (int i = 0; i < rounds; ++i) {
    void* mark = task.scratch().mark();
    auto* a = static_cast<char*>(pool->alloc(pool, 100 + i % 300, 0));
    auto* b = static_cast<char*>(pool->alloc(pool, 70000, 0));
    std::memset(a, 'a', 100);
    std::memset(b, 'b', 70000);
    pool->release(pool, mark);
    if (!task.scratch().at_mark(mark)) ok = false;
  }
}

TEST(TaskThreadsTest, EachThreadUsesItsOwnTask) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 500;
  std::vector<Task> tasks(kThreads);
  // One flag per thread, each written only by its own thread.
  bool ok[kThreads] = {true, true, true, true};
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back(churn, std::ref(tasks[t]), kRounds, std::ref(ok[t]));
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_TRUE(ok[t]);
    // Each task's counts match exactly one thread's rounds, so no thread reached another's arena.
    EXPECT_EQ(tasks[t].scratch().alloc_calls(), 2 * kRounds);
    EXPECT_EQ(tasks[t].scratch().release_calls(), kRounds);
    EXPECT_TRUE(tasks[t].scratch().at_start());
  }
}

}  // namespace
}  // namespace devhost
