/*
 * Checks the process-wide registry that owns services and controllers and finds them by type.
 * Probe objects append each hook call and their destruction to the shared gLog, so the tests can
 * compare exact sequences: init during registration, ready on a later loop turn, then close before
 * the destructor. The fixture empties the log before each test and the registry after it.
 */
#include "framework/registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/main_loop.h"

namespace moravin {
namespace {

std::vector<std::string> gLog;

// Records its own life in gLog. The log is global because the last entry is written by the
// destructor, when the object can no longer be asked.
struct Probe : Controller {
  explicit Probe(std::string name) : name(std::move(name)) {}
  ~Probe() override { gLog.push_back(name + ":dtor"); }
  void onInit() override { gLog.push_back(name + ":init"); }
  void onReady() override { gLog.push_back(name + ":ready"); }
  void onClose() override { gLog.push_back(name + ":close"); }
  std::string name;
};

struct ServiceA : Probe, Registered<ServiceA> {
  ServiceA() : Probe("A") {}
};
struct ServiceB : Probe, Registered<ServiceB> {
  ServiceB() : Probe("B") {}
  // A start hook may already find its own type and earlier services.
  void onInit() override {
    Probe::onInit();
    // Holds only if the registry stores the entry before it calls onInit().
    sawSelf = &ServiceB::to() == this;
    sawA = ServiceA::maybe() != nullptr;
  }
  bool sawSelf = false;
  bool sawA = false;
};
// Not a Controller and without hooks, which shows that the registry also takes ordinary types.
struct Plain {
  int value = 7;
};

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { gLog.clear(); }
  void TearDown() override {
    // The registry outlives each test, so its entries must go here or the next test would find
    // them; the pump then drains loop work still queued.
    Registry::instance().clear();
    test::pumpPending();
  }
};

TEST_F(RegistryTest, PermanentServicesStartAtRegistrationAndAreFoundByType) {
  auto& a = Registry::instance().put(std::make_unique<ServiceA>(), /*permanent=*/true);
  EXPECT_EQ(gLog, (std::vector<std::string>{"A:init"}));  // onInit ran inside put
  auto& b = Registry::instance().put(std::make_unique<ServiceB>(), true);
  EXPECT_TRUE(b.sawSelf);
  EXPECT_TRUE(b.sawA);
  // put() returns a reference to the object the registry now owns, and the lookup yields that same
  // address.
  EXPECT_EQ(&ServiceA::to(), &a);
  EXPECT_EQ(Registry::instance().find<Plain>(), nullptr);

  // onReady comes on a later main-loop turn, in registration order.
  EXPECT_TRUE(test::pumpUntil([&] { return gLog.size() == 4; }));
  EXPECT_EQ(gLog, (std::vector<std::string>{"A:init", "B:init", "A:ready", "B:ready"}));

  // Permanent entries survive an ordinary delete.
  EXPECT_FALSE(Registry::instance().remove<ServiceA>());
  EXPECT_EQ(ServiceA::maybe(), &a);
  EXPECT_TRUE(Registry::instance().remove<ServiceA>(/*force=*/true));
  EXPECT_EQ(ServiceA::maybe(), nullptr);
  EXPECT_EQ(gLog.back(), "A:dtor");
  EXPECT_EQ(gLog[gLog.size() - 2], "A:close");
}

TEST_F(RegistryTest, LazyEntryIsMadeOnceAtFirstFind) {
  int made = 0;
  // Registration stores only the factory, so isRegistered() is already true while made is 0 and
  // the log is empty.
  Registry::instance().lazyPut<ServiceA>([&] {
    ++made;
    return std::make_unique<ServiceA>();
  });
  EXPECT_TRUE(Registry::instance().isRegistered<ServiceA>());
  EXPECT_EQ(made, 0);
  EXPECT_TRUE(gLog.empty());
  ServiceA* first = Registry::instance().find<ServiceA>();
  ServiceA* second = &ServiceA::to();
  EXPECT_EQ(made, 1);
  EXPECT_EQ(first, second);
  EXPECT_EQ(gLog, (std::vector<std::string>{"A:init"}));

  // A route binding's controller goes away when its route closes: not permanent.
  EXPECT_TRUE(Registry::instance().remove<ServiceA>());
  EXPECT_FALSE(Registry::instance().isRegistered<ServiceA>());
}

TEST_F(RegistryTest, SecondPutKeepsTheExistingInstance) {
  auto& a = Registry::instance().put(std::make_unique<ServiceA>());
  auto& again = Registry::instance().put(std::make_unique<ServiceA>());
  EXPECT_EQ(&a, &again);
  // The rejected duplicate was destroyed without being started.
  EXPECT_EQ(gLog, (std::vector<std::string>{"A:init", "A:dtor"}));

  auto& plain = Registry::instance().put(std::make_unique<Plain>());
  // Written through the reference and read back through get(), so the 9 proves that both reach one
  // object and not a copy.
  plain.value = 9;
  EXPECT_EQ(Registry::instance().get<Plain>().value, 9);
}

TEST_F(RegistryTest, ClosedBeforeReadyNeverGetsReadyAndItsTimersDie) {
  auto& a = Registry::instance().put(std::make_unique<ServiceA>());
  bool fired = false;
  // The timer belongs to the controller's own lifetime, so removing the controller has to cancel
  // it. The ready turn is still outstanding at that moment too, and the pump below gives both a
  // chance to run.
  a.lifetime().timeout(0, [&] { fired = true; });
  Registry::instance().remove<ServiceA>();
  test::pumpPending();
  EXPECT_FALSE(fired);
  EXPECT_EQ(gLog, (std::vector<std::string>{"A:init", "A:close", "A:dtor"}));
}

TEST_F(RegistryTest, ClearClosesNewestFirst) {
  Registry::instance().put(std::make_unique<ServiceA>(), true);
  Registry::instance().put(std::make_unique<ServiceB>(), true);
  // Drops the two init entries so that only the closing sequence is compared. Each entry is closed
  // and destroyed before the next older one, so B, which looks up A when it starts, goes first.
  gLog.clear();
  Registry::instance().clear();
  EXPECT_EQ(gLog, (std::vector<std::string>{"B:close", "B:dtor", "A:close", "A:dtor"}));
  EXPECT_EQ(Registry::instance().size(), 0u);
}

TEST_F(RegistryTest, UpdateSignalsViews) {
  auto& a = Registry::instance().put(std::make_unique<ServiceA>());
  int rebuilds = 0;
  a.signalUpdate().connect([&] { ++rebuilds; });
  a.update();
  a.update();
  EXPECT_EQ(rebuilds, 2);
}

using RegistryDeathTest = RegistryTest;

TEST_F(RegistryDeathTest, MissingServiceIsAProgrammingError) {
  // This style runs the test binary anew for the dying child instead of only forking, which
  // matters when other threads may exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child process does the aborting; the second argument is a pattern matched against its
  // error output.
  EXPECT_DEATH((void)ServiceA::to(), "ServiceA is not registered");
}

}  // namespace
}  // namespace moravin
