#include "framework/worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "framework/lifetime.h"
#include "support/main_loop.h"

namespace moravin {
namespace {

// Lets a test hold the worker inside its function until it decides to let go.
struct Gate {
  std::promise<void> entered;
  std::promise<void> release;
  std::shared_future<void> released{release.get_future().share()};
};

TEST(Worker, ComputesOffThreadAndPostsOneResultToTheMainLoop) {
  const auto mainThread = std::this_thread::get_id();
  std::atomic<bool> ranElsewhere{false};
  Worker<std::vector<int>, int> worker([&](std::vector<int> in) {
    ranElsewhere = std::this_thread::get_id() != mainThread;
    int sum = 0;
    for (int v : in) sum += v;
    return sum;
  });
  std::vector<int> input{1, 2, 3};
  std::vector<int> results;
  bool onMain = false;
  worker.run(input, [&](int sum) {
    results.push_back(sum);
    onMain = std::this_thread::get_id() == mainThread;
  });
  input.push_back(100);  // the worker has its own copy
  ASSERT_TRUE(test::pumpUntil([&] { return !results.empty(); }));
  test::pumpPending();
  EXPECT_EQ(results, std::vector<int>{6});
  EXPECT_TRUE(ranElsewhere);
  EXPECT_TRUE(onMain);
}

TEST(Worker, OnlyTheNewestRequestIsAnswered) {
  auto gate = std::make_shared<Gate>();
  std::atomic<int> calls{0};
  Worker<int, int> worker([gate, &calls](int x) {
    if (++calls == 1) {
      gate->entered.set_value();
      gate->released.wait();
    }
    return x * 10;
  });
  std::vector<int> results;
  auto collect = [&](int r) { results.push_back(r); };

  worker.run(1, collect);
  gate->entered.get_future().wait();  // request 1 is running
  worker.run(2, collect);             // queued...
  worker.run(3, collect);             // ...and replaced before it starts
  gate->release.set_value();
  ASSERT_TRUE(test::pumpUntil([&] { return !results.empty(); }));
  test::pumpPending();
  EXPECT_EQ(results, std::vector<int>{30});  // 1 finished late and was dropped, 2 never ran
  EXPECT_EQ(calls.load(), 2);
  EXPECT_EQ(worker.generation(), 3u);
}

TEST(Worker, FailureReachesOnErrorAndCancelDropsResults) {
  Worker<int, int> worker([](int x) -> int {
    if (x < 0) throw std::invalid_argument("negative");
    return x;
  });
  std::string error;
  int result = 0;
  worker.run(-1, [&](int r) { result = r; }, [&](const std::string& e) { error = e; });
  ASSERT_TRUE(test::pumpUntil([&] { return !error.empty(); }));
  EXPECT_EQ(error, "negative");
  EXPECT_EQ(result, 0);

  auto gate = std::make_shared<Gate>();
  Worker<int, int> slow([gate](int x) {
    gate->entered.set_value();
    gate->released.wait();
    return x;
  });
  std::vector<int> delivered;
  auto collect = [&](int r) { delivered.push_back(r); };
  slow.run(5, collect);
  gate->entered.get_future().wait();
  slow.cancel();
  gate->release.set_value();
  // Results come back in order, so once a later request's result is in, the cancelled
  // one has had its chance to arrive.
  Worker<int, int> marker([](int x) { return x; });
  bool markerSeen = false;
  marker.run(0, [&](int) { markerSeen = true; });
  ASSERT_TRUE(test::pumpUntil([&] { return markerSeen; }));
  test::pumpPending();
  EXPECT_TRUE(delivered.empty());
}

TEST(Worker, ResultForAClosedOwnerIsDropped) {
  auto gate = std::make_shared<Gate>();
  bool delivered = false;
  {
    Lifetime owner;
    auto worker = std::make_unique<Worker<int, int>>([gate](int x) {
      gate->entered.set_value();
      gate->released.wait();
      return x;
    });
    worker->run(1, owner.wrap<int>([&](int) { delivered = true; }));
    gate->entered.get_future().wait();
    owner.clear();  // the page closed while its request ran
    gate->release.set_value();
    worker.reset();  // joins: the result, if posted, is now queued on the main loop
    test::pumpPending();
    EXPECT_FALSE(delivered);

    // A Worker dropped with a result in flight never calls back.
    auto gate2 = std::make_shared<Gate>();
    auto worker2 = std::make_unique<Worker<int, int>>([gate2](int x) {
      gate2->entered.set_value();
      gate2->released.wait();
      return x;
    });
    worker2->run(2, [&](int) { delivered = true; });
    gate2->entered.get_future().wait();
    std::thread releaser([gate2] { gate2->release.set_value(); });
    worker2.reset();  // joins the running call
    releaser.join();
  }
  test::pumpPending();
  EXPECT_FALSE(delivered);
}

}  // namespace
}  // namespace moravin
