// The object's own threads, which several threads may join: every joiner
// returns once the thread has ended, and a thread joined long ago may be
// joined again (or dropped) by any thread, including one that was given the
// ended thread's id. The lock checks of the sanitizer builds take the id of
// an unjoined thread only for its own.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "engine/shared_thread.h"
#include "tests/waiting_thread.h"

TEST(SharedThreads, EveryJoinerReturnsOnceTheThreadHasEnded) {
  std::atomic<bool> release{false};
  std::atomic<int> ran{0};
  auto shared = std::make_shared<SharedThread>([&] {
    while (!release.load()) std::this_thread::yield();
    ++ran;
  });
  std::vector<std::thread> joiners;
  std::atomic<int> joined{0};
  std::array<std::atomic<pid_t>, 4> joinerIds{};
  for (size_t i = 0; i < joinerIds.size(); ++i) joiners.emplace_back([&, i] {
    joinerIds[i] = waitingthread::self();
    shared->join();
    EXPECT_EQ(ran.load(), 1);  // no joiner returns before the body has run
    ++joined;
  });
  // The body ends only once every joiner waits: one in the join of the
  // thread, the others for that join.
  for (const auto& id : joinerIds) EXPECT_TRUE(waitingthread::untilAsleep(id)) << "a joiner waits";
  release = true;
  for (auto& t : joiners) t.join();
  EXPECT_EQ(joined.load(), 4);
  shared->join();  // once more, on a thread that did not start it
}

// A submission asked for after a Reset waited for the one before: the new
// thread joins a predecessor that is joined already, and the system may have
// given the new thread the ended thread's id. The join goes through, where a
// check by thread id alone would take it for the thread joining itself and
// stop the sanitizer builds.
TEST(SharedThreads, AThreadJoinedBeforeMayBeJoinedByOneWithItsOldId) {
  for (int round = 0; round < 50; ++round) {
    auto first = std::make_shared<SharedThread>([] {});
    first->join();
    std::shared_ptr<SharedThread> previous = first;
    first.reset();
    auto second = std::make_shared<SharedThread>([previous]() mutable { SharedThread::joinPredecessor(previous); });
    second->join();
  }
}

// The chain of a link's threads: each joins the one before it, so joining
// the newest waits for every one, in order.
TEST(SharedThreads, JoiningTheNewestOfAChainWaitsForAllInOrder) {
  std::vector<int> order;
  std::shared_ptr<SharedThread> newest;
  for (int i = 0; i < 8; ++i) {
    std::shared_ptr<SharedThread> previous = newest;
    newest = std::make_shared<SharedThread>([&order, previous, i]() mutable {
      SharedThread::joinPredecessor(previous);
      order.push_back(i);  // the one before has ended: no other thread writes
    });
  }
  newest->join();
  ASSERT_EQ(order.size(), 8u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(order[static_cast<size_t>(i)], i);
}
