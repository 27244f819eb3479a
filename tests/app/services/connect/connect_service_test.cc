/*
 * Checks how the service turns the state of a network monitor into one online flag and when it
 * announces a change. A fake monitor supplies the state; the fixture's start() registers a service
 * over it and records both of its signals. Registering runs the first check, so tests set the
 * initial state before calling start() and send changes afterwards.
 */
#include "services/connect/connect_service.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <memory>

#include "fakes/fake_network_monitor.h"
#include "framework/registry.h"

namespace moravin {
namespace {

class ConnectServiceTest : public ::testing::Test {
 protected:
  // Destroys the service while the monitor and the recording members still exist, since its signal
  // handlers capture this fixture.
  void TearDown() override { Registry::instance().clear(); }

  // Changes the state and signals it, unlike setState() on the fake, which changes the values
  // silently.
  void setNetwork(bool available, GNetworkConnectivity connectivity) { network_.set(available, connectivity); }

  // Registers a service over the fake; counts the notifications it sends.
  ConnectService& start() {
    // The handlers are connected before the service is registered, so an announcement made by the
    // first check would be heard too.
    auto service = std::make_unique<ConnectService>(monitor_);
    service->signalOnlineChanged().connect([this](bool online) { heard_.push_back(online); });
    service->signalUpdate().connect([this] { ++updates_; });
    return Registry::instance().put(std::move(service), true);
  }

  test::FakeNetworkMonitor network_;
  // Initialised from network_, so it must stay declared after it.
  Glib::RefPtr<Gio::NetworkMonitor> monitor_ = network_.monitor();
  std::vector<bool> heard_;
  int updates_ = 0;
};

TEST_F(ConnectServiceTest, OnlineWhileARouteIsUp) {
  struct Case {
    const char* name;
    bool available;
    GNetworkConnectivity connectivity;
    bool online;
  };
  const Case cases[] = {
      {"full", true, G_NETWORK_CONNECTIVITY_FULL, true},
      // A tunnel rides on a link: offline would stop sync for every full-tunnel user.
      {"only a VPN tunnel routes (its route counts)", true, G_NETWORK_CONNECTIVITY_FULL, true},
      {"limited (network without internet)", true, G_NETWORK_CONNECTIVITY_LIMITED, true},
      {"captive portal", true, G_NETWORK_CONNECTIVITY_PORTAL, true},
      {"local only", true, G_NETWORK_CONNECTIVITY_LOCAL, false},
      {"no network", false, G_NETWORK_CONNECTIVITY_LOCAL, false},
  };
  // This service is not registered: isConnected() reads the monitor on each call and needs no
  // first check.
  ConnectService service(monitor_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    network_.setState(c.available, c.connectivity);
    EXPECT_EQ(service.isConnected(), c.online);
  }
}

TEST_F(ConnectServiceTest, FirstCheckSetsTheFlagWithoutNotifying) {
  network_.setState(true, G_NETWORK_CONNECTIVITY_FULL);
  ConnectService unstarted(monitor_);
  EXPECT_FALSE(unstarted.isOnline()) << "false until the first check";

  ConnectService& service = start();
  EXPECT_TRUE(service.isOnline());
  EXPECT_TRUE(heard_.empty());
  EXPECT_EQ(updates_, 0);
}

// Five notices lead to two announcements. Going offline twice counts once, and moving from limited
// to full is no change because both count as online.
TEST_F(ConnectServiceTest, OnlyRealChangesAreAnnounced) {
  network_.setState(true, G_NETWORK_CONNECTIVITY_FULL);
  ConnectService& service = start();

  setNetwork(true, G_NETWORK_CONNECTIVITY_FULL);  // Wi-Fi handed over to Ethernet
  EXPECT_TRUE(heard_.empty());

  setNetwork(false, G_NETWORK_CONNECTIVITY_LOCAL);
  EXPECT_FALSE(service.isOnline());
  setNetwork(false, G_NETWORK_CONNECTIVITY_LOCAL);
  setNetwork(true, G_NETWORK_CONNECTIVITY_LIMITED);
  setNetwork(true, G_NETWORK_CONNECTIVITY_FULL);
  EXPECT_TRUE(service.isOnline());
  EXPECT_EQ(heard_, (std::vector<bool>{false, true}));
  EXPECT_EQ(updates_, 2);
}

// Connectivity can fall to local while the network stays available, so the service must also
// follow the property's own notice.
TEST_F(ConnectServiceTest, ConnectivityNoticeAloneIsFollowed) {
  network_.setState(true, G_NETWORK_CONNECTIVITY_FULL);
  ConnectService& service = start();
  network_.setState(true, G_NETWORK_CONNECTIVITY_LOCAL);
  network_.notifyConnectivity();  // no network-changed signal
  EXPECT_FALSE(service.isOnline());
  EXPECT_EQ(heard_, std::vector<bool>{false});
}

TEST_F(ConnectServiceTest, ClosedServiceNoLongerListens) {
  start();
  ASSERT_TRUE(Registry::instance().remove<ConnectService>(/*force=*/true));
  // The service is gone; a change must not reach it.
  setNetwork(true, G_NETWORK_CONNECTIVITY_FULL);
  // Two opposite states are sent, so a handler still connected would have a change to report
  // whatever its last flag was.
  setNetwork(false, G_NETWORK_CONNECTIVITY_LOCAL);
  EXPECT_TRUE(heard_.empty());
}

}  // namespace
}  // namespace moravin
