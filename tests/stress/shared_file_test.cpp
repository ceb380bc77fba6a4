// Hosts on several threads loading and unloading the same module file, each
// into a Host of its own: while one holds the file the others are refused
// with the one error that says so, and a load that succeeds has the module
// serving its own Host until it unloads.
#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "devhost/loader/loader.h"
#include "devhost/runtime/host.h"
#include "tests/support/module_calls.h"

namespace {

using devhost::LoadError;

constexpr int kThreads = 4;
constexpr int kLoadsPerThread = 300;

struct Tally {
  int served = 0;
  int refused = 0;
  std::vector<std::string> faults;  // anything but a clean load or a refusal
};

void load_and_unload(std::latch& start, Tally& tally) {
  start.arrive_and_wait();
  for (int i = 0; i < kLoadsPerThread; ++i) {
    devhost::Host host;
    try {
      const devhost::Module module(QVO_MODULE_PATH, host);
      const std::string text = testsupport::format_sample(module);
      if (testsupport::served_gcb(module) != host.gcb())
        tally.faults.emplace_back("the module serves another host");
      if (text != "    1.50") tally.faults.push_back("formatted as " + text);
      ++tally.served;
    } catch (const LoadError& e) {
      if (e.kind() == LoadError::Kind::kServesAnotherHost) {
        ++tally.refused;
        continue;
      }
      tally.faults.emplace_back(e.what());
    }
  }
}

TEST(SharedFile, OneHostAtATimeAcrossThreads) {
  std::vector<Tally> tallies(kThreads);
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (Tally& t : tallies) threads.emplace_back(load_and_unload, std::ref(start), std::ref(t));
  for (auto& th : threads) th.join();

  int served = 0;
  int refused = 0;
  for (const Tally& t : tallies) {
    served += t.served;
    refused += t.refused;
    for (const std::string& fault : t.faults) ADD_FAILURE() << fault;
  }
  std::printf("%d loads served, %d refused for another host\n", served, refused);
  EXPECT_EQ(served + refused, kThreads * kLoadsPerThread);
  EXPECT_GT(served, 0);  // the first claim on the file always succeeds
}

}  // namespace
