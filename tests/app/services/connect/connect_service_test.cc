#include "services/connect/connect_service.h"

#include <gio/gio.h>
#include <giomm/init.h>
#include <gtest/gtest.h>

#include <memory>

#include "framework/registry.h"

// A network monitor whose state the test sets, emitting what a real one emits.
struct FakeMonitor {
  GObject parent;
  gboolean available;
  GNetworkConnectivity connectivity;
};
struct FakeMonitorClass {
  GObjectClass parent_class;
};

static gboolean fake_monitor_initable_init(GInitable*, GCancellable*, GError**) { return TRUE; }
static void fake_monitor_initable_iface_init(GInitableIface* iface) { iface->init = fake_monitor_initable_init; }
static void fake_monitor_iface_init(GNetworkMonitorInterface*) {}
// A network monitor must also be initable.
G_DEFINE_TYPE_WITH_CODE(FakeMonitor, fake_monitor, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(G_TYPE_INITABLE, fake_monitor_initable_iface_init)
                            G_IMPLEMENT_INTERFACE(G_TYPE_NETWORK_MONITOR, fake_monitor_iface_init))

enum { kPropAvailable = 1, kPropMetered, kPropConnectivity };

static void fake_monitor_get_property(GObject* object, guint id, GValue* value, GParamSpec* pspec) {
  auto* self = reinterpret_cast<FakeMonitor*>(object);
  switch (id) {
    case kPropAvailable: g_value_set_boolean(value, self->available); break;
    case kPropMetered: g_value_set_boolean(value, FALSE); break;
    case kPropConnectivity: g_value_set_enum(value, self->connectivity); break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
  }
}

static void fake_monitor_class_init(FakeMonitorClass* klass) {
  GObjectClass* object = G_OBJECT_CLASS(klass);
  object->get_property = fake_monitor_get_property;
  g_object_class_override_property(object, kPropAvailable, "network-available");
  g_object_class_override_property(object, kPropMetered, "network-metered");
  g_object_class_override_property(object, kPropConnectivity, "connectivity");
}

static void fake_monitor_init(FakeMonitor* self) {
  self->available = FALSE;
  self->connectivity = G_NETWORK_CONNECTIVITY_LOCAL;
}

namespace moravin {
namespace {

class ConnectServiceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Gio::init(); }

  void SetUp() override {
    fake_ = static_cast<FakeMonitor*>(g_object_new(fake_monitor_get_type(), nullptr));
    monitor_ = Glib::wrap(G_NETWORK_MONITOR(fake_), /*take_copy=*/true);
  }
  void TearDown() override {
    Registry::instance().clear();
    monitor_.reset();
    g_object_unref(fake_);
  }

  // Changes the fake's state the way a desktop monitor reports a change.
  void setNetwork(bool available, GNetworkConnectivity connectivity) {
    const bool connectivityChanged = fake_->connectivity != connectivity;
    fake_->available = available;
    fake_->connectivity = connectivity;
    if (connectivityChanged) g_object_notify(G_OBJECT(fake_), "connectivity");
    g_signal_emit_by_name(fake_, "network-changed", available);
  }

  // Registers a service over the fake; counts the notifications it sends.
  ConnectService& start() {
    auto service = std::make_unique<ConnectService>(monitor_);
    service->signalOnlineChanged().connect([this](bool online) { heard_.push_back(online); });
    service->signalUpdate().connect([this] { ++updates_; });
    return Registry::instance().put(std::move(service), true);
  }

  FakeMonitor* fake_ = nullptr;
  Glib::RefPtr<Gio::NetworkMonitor> monitor_;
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
  ConnectService service(monitor_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake_->available = c.available;
    fake_->connectivity = c.connectivity;
    EXPECT_EQ(service.isConnected(), c.online);
  }
}

TEST_F(ConnectServiceTest, FirstCheckSetsTheFlagWithoutNotifying) {
  fake_->available = TRUE;
  fake_->connectivity = G_NETWORK_CONNECTIVITY_FULL;
  ConnectService unstarted(monitor_);
  EXPECT_FALSE(unstarted.isOnline()) << "false until the first check";

  ConnectService& service = start();
  EXPECT_TRUE(service.isOnline());
  EXPECT_TRUE(heard_.empty());
  EXPECT_EQ(updates_, 0);
}

TEST_F(ConnectServiceTest, OnlyRealChangesAreAnnounced) {
  fake_->available = TRUE;
  fake_->connectivity = G_NETWORK_CONNECTIVITY_FULL;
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

TEST_F(ConnectServiceTest, ConnectivityNoticeAloneIsFollowed) {
  fake_->available = TRUE;
  fake_->connectivity = G_NETWORK_CONNECTIVITY_FULL;
  ConnectService& service = start();
  fake_->connectivity = G_NETWORK_CONNECTIVITY_LOCAL;
  g_object_notify(G_OBJECT(fake_), "connectivity");  // no network-changed signal
  EXPECT_FALSE(service.isOnline());
  EXPECT_EQ(heard_, std::vector<bool>{false});
}

TEST_F(ConnectServiceTest, ClosedServiceNoLongerListens) {
  start();
  ASSERT_TRUE(Registry::instance().remove<ConnectService>(/*force=*/true));
  // The service is gone; a change must not reach it.
  setNetwork(true, G_NETWORK_CONNECTIVITY_FULL);
  setNetwork(false, G_NETWORK_CONNECTIVITY_LOCAL);
  EXPECT_TRUE(heard_.empty());
}

}  // namespace
}  // namespace moravin
