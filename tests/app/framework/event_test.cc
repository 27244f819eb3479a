/*
 * Exercises a typed message bus: fire() only queues a message, and a later main-loop turn hands it
 * to the handlers subscribed for its C++ type. The tests therefore fire, pump the loop with the
 * support helpers, and then compare what the handlers recorded in local variables. Nothing is
 * delivered unless the loop is pumped.
 */
#include "framework/event.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/main_loop.h"

namespace moravin {
namespace {

struct UserMsg {
  std::string who;
};
struct SyncMsg {
  int round = 0;
};

TEST(Event, DeliversOnALaterTurnToCurrentSubscribersOfTheType) {
  Event bus;
  std::vector<std::string> got;
  int syncs = 0;
  auto users = bus.on<UserMsg>([&](const UserMsg& m) { got.push_back(m.who); });
  auto sync = bus.on<SyncMsg>([&](const SyncMsg&) { ++syncs; });

  bus.fire(UserMsg{"ann"});
  bus.fire(UserMsg{"bob"});
  EXPECT_TRUE(got.empty());  // never inside fire()
  EXPECT_EQ(bus.pending(), 2u);

  ASSERT_TRUE(test::pumpUntil([&] { return got.size() == 2; }));
  EXPECT_EQ(got, (std::vector<std::string>{"ann", "bob"}));
  EXPECT_EQ(syncs, 0);
  EXPECT_EQ(bus.pending(), 0u);
}

TEST(Event, LateAndCancelledSubscribersSeeNothingEarlier) {
  Event bus;
  int early = 0, late = 0, cancelled = 0;
  auto a = bus.on<SyncMsg>([&](const SyncMsg&) { ++early; });
  auto c = bus.on<SyncMsg>([&](const SyncMsg&) { ++cancelled; });
  // Delivery needs a handler subscribed at fire time and still subscribed at delivery: a is both,
  // b arrives too late, c leaves too early.
  bus.fire(SyncMsg{1});
  // Subscribed after the fire, before delivery: no replay.
  auto b = bus.on<SyncMsg>([&](const SyncMsg&) { ++late; });
  c.cancel();
  test::pumpPending();
  EXPECT_EQ(early, 1);
  EXPECT_EQ(late, 0);
  EXPECT_EQ(cancelled, 0);

  bus.fire(SyncMsg{2});
  test::pumpPending();
  EXPECT_EQ(early, 2);
  EXPECT_EQ(late, 1);
  EXPECT_EQ(cancelled, 0);
}

TEST(Event, SubscriberMayFireCancelAndFailWithoutHurtingOthers) {
  Event bus;
  std::vector<std::string> order;
  // Declared ahead of the first handler so that its lambda can capture it; it is assigned before
  // anything is pumped.
  Subscription second;
  auto first = bus.on<UserMsg>([&](const UserMsg& m) {
    order.push_back("first:" + m.who);
    if (m.who == "x") {
      bus.fire(UserMsg{"y"});
      order.push_back("fired");  // y is not delivered inside this call
      second.cancel();           // cancels a subscriber still due for x
    }
  });
  second = bus.on<UserMsg>([&](const UserMsg& m) { order.push_back("second:" + m.who); });
  auto thrower = bus.on<UserMsg>([&](const UserMsg&) { throw std::runtime_error("subscriber bug"); });
  auto third = bus.on<UserMsg>([&](const UserMsg& m) { order.push_back("third:" + m.who); });

  bus.fire(UserMsg{"x"});
  // x gives first:x, fired and third:x, because second was cancelled mid-delivery and the
  // exception does not stop third; y then gives first:y and third:y, five entries in all.
  ASSERT_TRUE(test::pumpUntil([&] { return order.size() == 5; }));
  EXPECT_EQ(order, (std::vector<std::string>{"first:x", "fired", "third:x", "first:y", "third:y"}));
}

TEST(Event, SubscriptionOutlivingItsBusIsHarmless) {
  Subscription sub;
  int got = 0;
  {
    Event bus;
    sub = bus.on<SyncMsg>([&](const SyncMsg&) { ++got; });
    bus.fire(SyncMsg{});
  }  // undelivered message dropped with the bus
  test::pumpPending();
  // The handle has outlived its bus, so cancel() must cope with nothing left to cancel.
  sub.cancel();
  EXPECT_EQ(got, 0);
}

TEST(Event, ProcessWideBusIsOneInstance) {
  int got = 0;
  auto sub = Event::to().on<SyncMsg>([&](const SyncMsg& m) { got = m.round; });
  Event::to().fire(SyncMsg{42});
  ASSERT_TRUE(test::pumpUntil([&] { return got == 42; }));
  EXPECT_EQ(&Event::to(), &Event::to());
}

}  // namespace
}  // namespace moravin
