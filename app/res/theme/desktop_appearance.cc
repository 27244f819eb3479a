/*
 * Finds out whether the desktop prefers dark or light by asking the settings portal over the
 * session bus. The first colorScheme() call connects, reads the value and subscribes to changes;
 * later calls return the cached result. From then on the signal callback updates the cache and
 * emits the change to listeners. Replies and signal values both pass through schemeOf(), which
 * strips their wrapping.
 */
#include "res/theme/desktop_appearance.h"

#include <gio/gio.h>
#include <giomm/init.h>

#include "utils/logger.h"

namespace moravin {
namespace {

constexpr const char* kBusName = "org.freedesktop.portal.Desktop";
constexpr const char* kObjectPath = "/org/freedesktop/portal/desktop";
constexpr const char* kInterface = "org.freedesktop.portal.Settings";
constexpr const char* kNamespace = "org.freedesktop.appearance";
constexpr const char* kKey = "color-scheme";
constexpr int kMaxVariantDepth = 4;  // replies wrap the value in at most two variants

// Unwraps by calling itself: a reply of type (v) goes from tuple to variant to the number inside.
// GLib returns the inner value with a reference of its own, so it is released once the result is
// computed.
std::optional<DesktopAppearance::ColorScheme> schemeOf(GVariant* v) {
  for (int depth = 0; v != nullptr && depth < kMaxVariantDepth; ++depth) {
    if (g_variant_is_of_type(v, G_VARIANT_TYPE_VARIANT)) {
      GVariant* inner = g_variant_get_variant(v);
      const auto result = schemeOf(inner);
      g_variant_unref(inner);
      return result;
    }
    if (g_variant_is_of_type(v, G_VARIANT_TYPE_TUPLE) && g_variant_n_children(v) == 1) {
      GVariant* inner = g_variant_get_child_value(v, 0);
      const auto result = schemeOf(inner);
      g_variant_unref(inner);
      return result;
    }
    // 64 bits hold both the signed and the unsigned 32-bit range without wrapping.
    std::int64_t n = -1;
    if (g_variant_is_of_type(v, G_VARIANT_TYPE_UINT32)) n = g_variant_get_uint32(v);
    else if (g_variant_is_of_type(v, G_VARIANT_TYPE_INT32)) n = g_variant_get_int32(v);
    else return std::nullopt;
    if (n == 1) return DesktopAppearance::ColorScheme::preferDark;
    if (n == 2) return DesktopAppearance::ColorScheme::preferLight;
    // 0 and any number not known here count as no preference, whereas a value of another type
    // gives nothing.
    return DesktopAppearance::ColorScheme::noPreference;
  }
  return std::nullopt;
}

}  // namespace

// A connection passed in counts as already tried, so connect() uses it and does not open the
// session bus.
DesktopAppearance::DesktopAppearance(Glib::RefPtr<Gio::DBus::Connection> connection)
    : connection_(std::move(connection)), triedConnect_(static_cast<bool>(connection_)) {
  Gio::init();  // wrapping bus objects needs giomm's type table, also outside a GTK program
}

DesktopAppearance::~DesktopAppearance() {
  // The callback holds a raw pointer to this object, so the subscription must not outlive it. An
  // id of 0 means there is none.
  if (subscription_ != 0 && connection_) g_dbus_connection_signal_unsubscribe(connection_->gobj(), subscription_);
}

DesktopAppearance& DesktopAppearance::instance() {
  static DesktopAppearance appearance;
  return appearance;
}

std::optional<DesktopAppearance::ColorScheme> DesktopAppearance::parseValue(const Glib::VariantBase& value) {
  return schemeOf(const_cast<GVariant*>(value.gobj()));
}

bool DesktopAppearance::connect() {
  if (!triedConnect_) {
    // Set before the attempt, so a failed connection is not tried again.
    triedConnect_ = true;
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
      Logger::info("theme", "no session bus for the appearance portal: {}", error ? error->message : "unknown");
      g_clear_error(&error);
    } else {
      connection_ = Glib::wrap(bus);  // takes the reference
    }
  }
  return static_cast<bool>(connection_);
}

std::optional<DesktopAppearance::ColorScheme> DesktopAppearance::read() {
  // ReadOne answers the value in one variant; older portals only have Read, which wraps it
  // twice. Both are tried, in that order.
  for (const char* method : {"ReadOne", "Read"}) {
    GError* error = nullptr;
    // Blocks the caller until the reply or the timeout. The flag keeps the call from launching a
    // portal that is not running, and as no reply type is demanded, schemeOf() checks the shape.
    GVariant* reply = g_dbus_connection_call_sync(
        connection_->gobj(), kBusName, kObjectPath, kInterface, method, g_variant_new("(ss)", kNamespace, kKey),
        nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, kReadTimeoutMs, nullptr, &error);
    if (reply != nullptr) {
      const auto scheme = schemeOf(reply);
      g_variant_unref(reply);
      return scheme;
    }
    // Must be evaluated before g_clear_error() resets the error.
    const bool unknownMethod = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD);
    Logger::debug("theme", "appearance portal {} failed: {}", method, error ? error->message : "unknown");
    g_clear_error(&error);
    // Only a missing method justifies the second call; after a timeout or an absent service,
    // trying "Read" would just make the caller wait again.
    if (!unknownMethod) break;
  }
  return std::nullopt;
}

void DesktopAppearance::subscribe() {
  // The namespace is matched against the signal's first argument. GLib delivers the signal in the
  // main context that was the thread's default at this call, so that context must be running.
  subscription_ = g_dbus_connection_signal_subscribe(
      connection_->gobj(), kBusName, kInterface, "SettingChanged", kObjectPath, kNamespace,
      G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
         gpointer self) {
        const gchar* ns = nullptr;
        const gchar* key = nullptr;
        GVariant* value = nullptr;
        // The type is checked first because g_variant_get() requires a matching format.
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
        // The two strings are borrowed from `parameters`, but `value` arrives with its own
        // reference, hence the unref at the end whether or not the key matched.
        g_variant_get(parameters, "(&s&sv)", &ns, &key, &value);
        auto* appearance = static_cast<DesktopAppearance*>(self);
        if (g_strcmp0(ns, kNamespace) == 0 && g_strcmp0(key, kKey) == 0) {
          // An unreadable value leaves the cached scheme alone and emits nothing.
          if (const auto scheme = schemeOf(value)) {
            appearance->scheme_ = scheme;
            appearance->read_ = true;
            appearance->changed_.emit(*scheme);
          }
        }
        g_variant_unref(value);
      },
      this, nullptr);
}

std::optional<DesktopAppearance::ColorScheme> DesktopAppearance::colorScheme() {
  if (!read_) {
    // Marks the read as done even if it fails, so the blocking call happens at most once.
    read_ = true;
    if (connect()) {
      scheme_ = read();
      // Subscribes even when read() found nothing, so a later signal can still supply the scheme.
      subscribe();
    }
  }
  return scheme_;
}

}  // namespace moravin
