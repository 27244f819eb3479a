/*
 * Defines a small GObject type that implements GNetworkMonitor and wraps one instance for C++
 * callers. Readers get its two state fields through the overridden interface properties. The test
 * writes those fields directly, then emits the notification and signal by hand, because a plain
 * field write announces nothing.
 */
#include "fakes/fake_network_monitor.h"

#include <giomm/init.h>

namespace {

struct FakeMonitor {
  // Must stay the first member: GObject casts between the instance and its parent by address.
  GObject parent;
  gboolean available;
  GNetworkConnectivity connectivity;
};
struct FakeMonitorClass {
  GObjectClass parent_class;
};

gboolean fake_monitor_initable_init(GInitable*, GCancellable*, GError**) { return TRUE; }
void fake_monitor_initable_iface_init(GInitableIface* iface) { iface->init = fake_monitor_initable_init; }
void fake_monitor_iface_init(GNetworkMonitorInterface*) {}

}  // namespace

// A network monitor must also be initable.
G_DEFINE_TYPE_WITH_CODE(FakeMonitor, fake_monitor, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(G_TYPE_INITABLE, fake_monitor_initable_iface_init)
                            G_IMPLEMENT_INTERFACE(G_TYPE_NETWORK_MONITOR, fake_monitor_iface_init))

namespace {

// Numbering starts at 1 because GObject reserves property id 0.
enum { kPropAvailable = 1, kPropMetered, kPropConnectivity };

void fake_monitor_get_property(GObject* object, guint id, GValue* value, GParamSpec* pspec) {
  auto* self = reinterpret_cast<FakeMonitor*>(object);
  switch (id) {
    case kPropAvailable: g_value_set_boolean(value, self->available); break;
    case kPropMetered: g_value_set_boolean(value, FALSE); break;
    case kPropConnectivity: g_value_set_enum(value, self->connectivity); break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
  }
}

}  // namespace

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

namespace moravin::test {

FakeNetworkMonitor::FakeNetworkMonitor() {
  // Registers the giomm wrapper types, so it must come before Glib::wrap().
  Gio::init();
  object_ = G_OBJECT(g_object_new(fake_monitor_get_type(), nullptr));
  // take_copy gives the wrapper its own reference, leaving the one from g_object_new() to object_;
  // the destructor drops both.
  monitor_ = Glib::wrap(G_NETWORK_MONITOR(object_), /*take_copy=*/true);
}

FakeNetworkMonitor::~FakeNetworkMonitor() {
  monitor_.reset();
  g_object_unref(object_);
}

void FakeNetworkMonitor::setState(bool available, GNetworkConnectivity connectivity) {
  auto* self = reinterpret_cast<FakeMonitor*>(object_);
  self->available = available;
  self->connectivity = connectivity;
}

void FakeNetworkMonitor::notifyConnectivity() { g_object_notify(object_, "connectivity"); }

void FakeNetworkMonitor::set(bool available, GNetworkConnectivity connectivity) {
  // Compared before setState() overwrites the old value. From the initial state, set(true,
  // G_NETWORK_CONNECTIVITY_LOCAL) sends no connectivity notification, yet "network-changed" still
  // goes out.
  const bool connectivityChanged = reinterpret_cast<FakeMonitor*>(object_)->connectivity != connectivity;
  // Stored before anything is emitted, so listeners that query the monitor see the new state.
  setState(available, connectivity);
  if (connectivityChanged) notifyConnectivity();
  g_signal_emit_by_name(object_, "network-changed", available);
}

}  // namespace moravin::test
