/*
 * Checks the two helpers that keep callbacks in order: a Lifetime that owns timers, idles,
 * subscriptions and wrapped callbacks, and an Rx value that signals when it changes. The Lifetime
 * tests register work, end it through clear() or destruction, and pump the loop to show that
 * nothing still runs.
 */
#include "framework/lifetime.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/event.h"
#include "framework/rx.h"
#include "support/main_loop.h"

namespace moravin {
namespace {

struct Ping {};

TEST(Lifetime, ClearCancelsEverythingHeldAndStaysUsable) {
  Event bus;
  int timeouts = 0, idles = 0, ticks = 0, pings = 0, wrapped = 0;
  sigc::signal<void()> external;
  int externals = 0;
  Lifetime life;
  // A zero delay makes the timeout due at once, so the pump below would run it had clear() not
  // cancelled it.
  life.timeout(0, [&] { ++timeouts; });
  life.idle([&] { ++idles; });
  life.interval(0, [&] {
    ++ticks;
    return true;
  });
  life.add(bus.on<Ping>([&](const Ping&) { ++pings; }));
  life.add(external.connect([&] { ++externals; }));
  auto cancellable = life.cancellable();
  auto late = life.wrap<int>([&](int v) { wrapped += v; });

  bus.fire(Ping{});
  life.clear();
  test::pumpPending();
  external.emit();
  // A wrapped callback can still be called after clear(), but its body no longer runs.
  late(5);
  EXPECT_EQ(timeouts + idles + ticks + pings + externals + wrapped, 0);
  EXPECT_TRUE(cancellable->is_cancelled());

  // New work after clear() runs normally.
  life.idle([&] { ++idles; });
  auto fresh = life.wrap<int>([&](int v) { wrapped += v; });
  ASSERT_TRUE(test::pumpUntil([&] { return idles == 1; }));
  fresh(3);
  EXPECT_EQ(wrapped, 3);
  // The token handed out earlier stays cancelled; asking again after clear() yields a live one.
  EXPECT_FALSE(life.cancellable()->is_cancelled());
}

TEST(Lifetime, DestructionCancelsPendingTimeout) {
  bool fired = false;
  {
    Lifetime life;
    life.timeout(0, [&] { fired = true; });
  }
  test::pumpPending();
  EXPECT_FALSE(fired);
}

TEST(Rx, NotifiesOnlyOnChangeUnlessForced) {
  Rx<int> count{1};
  std::vector<int> seen;
  count.signalChanged().connect([&](const int& v) { seen.push_back(v); });
  count.set(1);
  count = 2;
  count.set(2);
  // refresh() signals without a change, so seen holds 2 twice: once from the assignment and once
  // from here.
  count.refresh();
  Rx<std::vector<int>> list;
  int listChanges = 0;
  list.signalChanged().connect([&](const std::vector<int>&) { ++listChanges; });
  list.modify([](std::vector<int>& v) { v.push_back(4); });
  EXPECT_EQ(seen, (std::vector<int>{2, 2}));
  EXPECT_EQ(count(), 2);
  EXPECT_EQ(list.get(), std::vector<int>{4});
  EXPECT_EQ(listChanges, 1);
}

}  // namespace
}  // namespace moravin
