#include "net/loopback_guard.h"

#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "net/service_hosts.h"
#include "service/socket_owner.h"
#include "utils/log_topic.h"
#include "utils/logger.h"

namespace moravin {
namespace {

// Markers on a message (g_object_set_data): its network events are watched; its
// connection was refused.
constexpr const char* kGuardedKey = "moravin-loopback-guarded";
constexpr const char* kRefusedKey = "moravin-loopback-refused";

bool isPlain(SoupMessage* message) {
  GUri* uri = soup_message_get_uri(message);
  const char* scheme = uri != nullptr ? g_uri_get_scheme(uri) : nullptr;
  return scheme != nullptr && g_ascii_strcasecmp(scheme, "https") != 0 && g_ascii_strcasecmp(scheme, "wss") != 0;
}

bool namesLoopback(SoupMessage* message) {
  GUri* uri = soup_message_get_uri(message);
  const char* host = uri != nullptr ? g_uri_get_host(uri) : nullptr;
  return host != nullptr && ServiceHosts::isLoopbackHost(host);
}

// 127.0.0.0/8 (also written as ::ffff:127.x.y.z) or ::1.
bool isLoopback(GSocketAddress* address) {
  if (!G_IS_INET_SOCKET_ADDRESS(address)) return false;
  GInetAddress* ip = g_inet_socket_address_get_address(G_INET_SOCKET_ADDRESS(address));
  if (g_inet_address_get_is_loopback(ip)) return true;
  if (g_inet_address_get_family(ip) != G_SOCKET_FAMILY_IPV6) return false;
  const guint8* bytes = g_inet_address_to_bytes(ip);
  constexpr std::array<guint8, 12> kMapped = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  return std::equal(kMapped.begin(), kMapped.end(), bytes) && bytes[12] == 127;
}

std::string describe(GSocketAddress* address) {
  if (!G_IS_INET_SOCKET_ADDRESS(address)) return "an unknown address";
  auto* inet = G_INET_SOCKET_ADDRESS(address);
  gchar* ip = g_inet_address_to_string(g_inet_socket_address_get_address(inet));
  const bool v6 = g_inet_address_get_family(g_inet_socket_address_get_address(inet)) == G_SOCKET_FAMILY_IPV6;
  std::string text = (v6 ? "[" + std::string(ip) + "]" : std::string(ip)) + ":" +
                     std::to_string(g_inet_socket_address_get_port(inet));
  g_free(ip);
  return text;
}

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using AddressPtr = std::unique_ptr<GSocketAddress, ObjectUnref>;

// A loopback address of 127.0.0.0/8 other than 127.0.0.1 and the block's two ends, from
// the kernel's random source: 2^24 of them, each with its own source ports, and none
// another user can guess ahead. Nothing when no random bytes came.
GSocketAddress* randomLoopbackSource() {
  constexpr int kTries = 4;  // a forbidden pick is one in 5.6 million
  for (int i = 0; i < kTries; ++i) {
    std::array<guint8, 4> bytes{127, 0, 0, 0};
    if (::getrandom(bytes.data() + 1, 3, 0) != 3) return nullptr;
    const guint32 low = (bytes[1] << 16) | (bytes[2] << 8) | bytes[3];
    if (low == 0 || low == 1 || low == 0xffffff) continue;
    GInetAddress* ip = g_inet_address_new_from_bytes(bytes.data(), G_SOCKET_FAMILY_IPV4);
    GSocketAddress* address = g_inet_socket_address_new(ip, 0);
    g_object_unref(ip);
    return address;
  }
  return nullptr;
}

// About to connect: a socket toward 127.0.0.0/8 is bound to a random source address of
// the block first (the kernel then picks a port free for that address). Left unbound, it
// would leave from 127.0.0.1, whose ports to the service's port another user can hold.
void chooseSource(GSocketConnection* connection) {
  GSocket* socket = g_socket_connection_get_socket(connection);
  if (g_socket_get_family(socket) != G_SOCKET_FAMILY_IPV4) return;  // ::1 has no other address
  const AddressPtr to(g_socket_connection_get_remote_address(connection, nullptr));  // the one it is about to try
  if (!to || !isLoopback(to.get())) return;
  const AddressPtr from(randomLoopbackSource());
  if (!from) return;
  GError* error = nullptr;
  if (!g_socket_bind(socket, from.get(), FALSE, &error)) {
    // Then it leaves from 127.0.0.1 as before.
    Logger::debug(log_topic::kNet, "no random loopback source address: {}", error->message);
    g_error_free(error);
  }
}

// Connected, nothing written yet: a plain connection on this machine goes on only when
// its far end is this user's.
void checkOwner(SoupMessage* message, GSocketConnection* connection) {
  GSocket* socket = g_socket_connection_get_socket(connection);
  const AddressPtr peer(g_socket_get_remote_address(socket, nullptr));
  if (!(peer && isLoopback(peer.get())) && !namesLoopback(message)) return;  // another machine's
  const uid_t self = ::geteuid();
  const std::optional<uid_t> owner = service::serverOwner(g_socket_get_fd(socket));
  if (owner == self) return;
  // Shut both ways: whatever the HTTP stack does next with it, no byte goes out.
  g_socket_shutdown(socket, TRUE, TRUE, nullptr);
  g_object_set_data(G_OBJECT(message), kRefusedKey, GINT_TO_POINTER(1));
  const std::string whose = owner ? "it is user " + std::to_string(*owner) + "'s, not this user's (" +
                                        std::to_string(self) + ")"
                                  : "whose it is cannot be told";
  Logger::warning(log_topic::kNet, "plain connection to {} refused before anything was sent: {}",
                  peer ? describe(peer.get()) : "an unknown address", whose);
}

void onNetworkEvent(SoupMessage* message, GSocketClientEvent event, GIOStream* connection, gpointer) {
  if (!G_IS_SOCKET_CONNECTION(connection) || !isPlain(message)) return;
  if (event == G_SOCKET_CLIENT_CONNECTING) chooseSource(G_SOCKET_CONNECTION(connection));
  if (event == G_SOCKET_CLIENT_CONNECTED) checkOwner(message, G_SOCKET_CONNECTION(connection));
}

void onQueued(SoupSession*, SoupMessage* message, gpointer) {
  g_object_set_data(G_OBJECT(message), kRefusedKey, nullptr);  // each sending tells of its own connection
  if (g_object_get_data(G_OBJECT(message), kGuardedKey) != nullptr) return;  // queued again
  g_object_set_data(G_OBJECT(message), kGuardedKey, GINT_TO_POINTER(1));
  g_signal_connect(message, "network-event", G_CALLBACK(onNetworkEvent), nullptr);
}

}  // namespace

void LoopbackGuard::guard(SoupSession* session) {
  g_signal_connect(session, "request-queued", G_CALLBACK(onQueued), nullptr);
}

bool LoopbackGuard::refused(SoupMessage* message) {
  return message != nullptr && g_object_get_data(G_OBJECT(message), kRefusedKey) != nullptr;
}

}  // namespace moravin
