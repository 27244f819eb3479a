#include "service/body_intake.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>

#include "service/cloud_service.h"
#include "service/soup_bridge.h"

namespace moravin::service {
namespace {

constexpr std::size_t kSmallBody = 64u << 10;      // an account request is a few hundred bytes
constexpr std::size_t kTrimAfterBytes = 1u << 20;  // a body this large leaves freed heap worth returning
constexpr const char* kIntakeKey = "moravin-intake";
// After a refusal the rest of a body is read and dropped for so long, and so much: a
// client over the cap by a little finishes its sending and reads the answer.
constexpr std::chrono::milliseconds kDrainTime{std::chrono::seconds(10)};
constexpr std::size_t kDrainBytes = 2 * CloudService::kMaxBody;

}  // namespace

// A request's body as it arrives, and its share of the bytes in flight: attached to the
// message, so the share is given back however the message ends.
struct BodyIntake::Intake {
  std::shared_ptr<Budget> budget;
  std::size_t cap = 0;
  std::string body;
  std::size_t reserved = 0;  // its share of the bytes in flight: what arrived
  bool refused = false;
  gint64 end = 0;               // monotonic microseconds: the whole body by then
  std::size_t progressMark = 0; // the body's size when its deadline was last moved
  std::size_t drained = 0;      // read and dropped after a refusal

  Intake(std::shared_ptr<Budget> b, std::size_t c) : budget(std::move(b)), cap(c) {}
  Intake(const Intake&) = delete;
  Intake& operator=(const Intake&) = delete;
  ~Intake() {
    budget->inFlight -= reserved;
    // glibc keeps freed heap for later; a large body's would stay with the process.
    if (reserved >= kTrimAfterBytes) {
      std::string().swap(body);
      malloc_trim(0);
    }
  }
};

BodyIntake::BodyIntake(ConnectionTable& connections, CloudService& service, const ServerLimits& limits)
    : connections_(connections), service_(service), limits_(limits) {}

std::size_t BodyIntake::capOf(const std::string& path, bool session) {
  if (!session) return kSmallBody;
  for (const auto& [method, route] : SyncProtocol::routes()) {
    if (route == path) return CloudService::kMaxBody;
  }
  return kSmallBody;
}

void BodyIntake::onHeaders(SoupServerMessage* msg) {
  SoupMessageHeaders* headers = soup_server_message_get_request_headers(msg);
  const std::string path = decodedPath(msg);
  // A request of a live session is never ended to make room for another client.
  const char* cookie = soup_message_headers_get_one(headers, "Cookie");
  const bool session = cookie != nullptr && service_.accounts().accountOf(cookie);
  connections_.bodyBegan(msg, session);
  auto* intake = new Intake(budget_, capOf(path, session));
  g_object_set_data_full(G_OBJECT(msg), kIntakeKey, intake, [](gpointer p) { delete static_cast<Intake*>(p); });
  // A body comes whole by its deadline, and bringing kProgressBytes each bodyStallTimeout.
  const gint64 now = g_get_monotonic_time();
  const auto whole = intake->cap > kSmallBody ? limits_.bodyTimeout : limits_.smallBodyTimeout;
  intake->end = now + std::chrono::duration_cast<std::chrono::microseconds>(whole).count();
  connections_.setDeadlineAt(msg, std::min(intake->end, now + std::chrono::duration_cast<std::chrono::microseconds>(
                                                                      limits_.bodyStallTimeout)
                                                                      .count()));
  // The body is kept here, in one piece, instead of in libsoup's chunks and a flattened copy.
  soup_message_body_set_accumulate(soup_server_message_get_request_body(msg), FALSE);
  if (soup_message_headers_get_encoding(headers) != SOUP_ENCODING_CONTENT_LENGTH) return;  // counted as it comes
  const goffset length = soup_message_headers_get_content_length(headers);
  if (length < 0 || static_cast<std::size_t>(length) > intake->cap) {
    refuse(msg, Reply::failure(errorid::kTooLarge, "the body is too large", 413));
  }
}

void BodyIntake::onChunk(SoupServerMessage* msg, GBytes* chunk) {
  auto* intake = static_cast<Intake*>(g_object_get_data(G_OBJECT(msg), kIntakeKey));
  if (intake == nullptr) return;
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(chunk, &size));
  if (intake->refused) {
    // Answered already: dropped, and only so much. Past that the connection is closed: a
    // shutdown would not end it, as the system goes on taking what a client keeps sending
    // after one, and libsoup on reading it.
    intake->drained += size;
    if (GSocket* socket = connections_.socketOf(msg); socket != nullptr && intake->drained > kDrainBytes) {
      g_socket_close(socket, nullptr);
    }
    return;
  }
  const std::size_t total = intake->body.size() + size;
  if (total > intake->cap) {
    refuse(msg, Reply::failure(errorid::kTooLarge, "the body is too large", 413));
    return;
  }
  if (total > intake->reserved) {
    const std::size_t more = total - intake->reserved;
    if (budget_->inFlight + more > limits_.maxBodyBytesInFlight) {
      refuse(msg, busy());
      return;
    }
    budget_->inFlight += more;
    intake->reserved = total;
  }
  intake->body.append(data, size);
  if (total - intake->progressMark >= kProgressBytes) {
    intake->progressMark = total;
    const gint64 stall = g_get_monotonic_time() +
                         std::chrono::duration_cast<std::chrono::microseconds>(limits_.bodyStallTimeout).count();
    connections_.setDeadlineAt(msg, std::min(intake->end, stall));
  }
}

bool BodyIntake::take(SoupServerMessage* msg, std::string& body) {
  auto* intake = static_cast<Intake*>(g_object_get_data(G_OBJECT(msg), kIntakeKey));
  if (intake == nullptr) return true;
  if (intake->refused) return false;
  body = std::move(intake->body);
  return true;
}

void BodyIntake::refuse(SoupServerMessage* msg, const Reply& reply) {
  auto* intake = static_cast<Intake*>(g_object_get_data(G_OBJECT(msg), kIntakeKey));
  if (intake == nullptr) {
    // Refused before its body was taken: nothing of it is read.
    intake = new Intake(budget_, 0);
    g_object_set_data_full(G_OBJECT(msg), kIntakeKey, intake, [](gpointer p) { delete static_cast<Intake*>(p); });
    soup_message_body_set_accumulate(soup_server_message_get_request_body(msg), FALSE);
  }
  intake->refused = true;
  GSocket* socket = connections_.socketOf(msg);
  if (socket == nullptr) {
    // Not a connection of ours (none is): the answer waits for the body.
    respond(msg, reply);
    return;
  }
  // libsoup answers only after the whole body was read: the answer goes out on the raw
  // connection instead, and the sending side ends. What the client still sends is read
  // and dropped for a while, so a client that writes its whole body before it reads gets
  // to read the answer instead of a reset; then the connection ends.
  std::string text = "HTTP/1.1 " + std::to_string(reply.status) + " " +
                     soup_status_get_phrase(static_cast<guint>(reply.status)) +
                     "\r\nServer: moravin-service\r\nContent-Type: " + reply.contentType +
                     "\r\nContent-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n" +
                     reply.body;
  (void)g_socket_send_with_blocking(socket, text.data(), text.size(), FALSE, nullptr, nullptr);  // best effort
  g_socket_shutdown(socket, FALSE, TRUE, nullptr);
  connections_.setDeadline(msg, kDrainTime);
  connections_.refused(msg);  // the first to make room: its client has its answer
  g_printerr("moravin-service: refused a request from its headers (%d)\n", reply.status);
}

}  // namespace moravin::service
