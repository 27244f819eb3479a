#include "service/soup_bridge.h"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>

namespace moravin::service {
namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string unescape(std::string text) {
  std::replace(text.begin(), text.end(), '+', ' ');
  gchar* raw = g_uri_unescape_string(text.c_str(), nullptr);
  std::string out = raw != nullptr ? raw : text;
  g_free(raw);
  return out;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> parseQuery(const char* query) {
  std::vector<std::pair<std::string, std::string>> out;
  if (query == nullptr) return out;
  const std::string text(query);
  std::size_t pos = 0;
  while (pos <= text.size()) {
    const std::size_t amp = text.find('&', pos);
    const std::string piece = text.substr(pos, amp == std::string::npos ? std::string::npos : amp - pos);
    if (!piece.empty()) {
      const std::size_t eq = piece.find('=');
      out.emplace_back(unescape(piece.substr(0, eq)), eq == std::string::npos ? "" : unescape(piece.substr(eq + 1)));
    }
    if (amp == std::string::npos) break;
    pos = amp + 1;
  }
  return out;
}

std::string decodedPath(SoupServerMessage* msg) {
  std::string path = g_uri_get_path(soup_server_message_get_uri(msg));
  if (!path.empty() && path.front() == '/') path.erase(0, 1);
  gchar* decoded = g_uri_unescape_string(path.c_str(), nullptr);
  if (decoded == nullptr) return path;
  std::string out = decoded;
  g_free(decoded);
  return out;
}

Request requestOf(SoupServerMessage* msg, const char* path) {
  Request request;
  request.method = soup_server_message_get_method(msg);
  request.rawPath = path != nullptr ? path : "";
  if (!request.rawPath.empty() && request.rawPath.front() == '/') request.rawPath.erase(0, 1);
  if (char* decoded = g_uri_unescape_string(request.rawPath.c_str(), nullptr); decoded != nullptr) {
    request.path = decoded;
    g_free(decoded);
  } else {
    request.path = request.rawPath;  // not valid percent-encoding: kept as it came
  }
  request.query = parseQuery(g_uri_get_query(soup_server_message_get_uri(msg)));
  SoupMessageHeaders* headers = soup_server_message_get_request_headers(msg);
  soup_message_headers_foreach(
      headers,
      [](const char* name, const char* value, gpointer out) {
        auto& map = *static_cast<std::map<std::string, std::string>*>(out);
        std::string& slot = map[lower(name)];
        slot = slot.empty() ? value : slot + ", " + value;
      },
      &request.headers);
  const char* contentType = soup_message_headers_get_content_type(headers, nullptr);
  request.contentType = contentType != nullptr ? contentType : "";
  SoupMessageBody* body = soup_server_message_get_request_body(msg);
  if (!soup_message_body_get_accumulate(body)) return request;  // the server kept the body itself
  GBytes* bytes = soup_message_body_flatten(body);
  gsize size = 0;
  const auto* raw = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  request.body.assign(raw != nullptr ? raw : "", size);
  g_bytes_unref(bytes);
  return request;
}

// What is left to write of a large answer: the next piece goes into the body once the
// last one was written, on a turn of its own. Lives as long as its message's handlers.
struct AnswerFeed {
  SoupServerMessage* msg;  // not referenced: the feed goes with it
  GBytes* whole;           // own reference
  gsize appended = 0;
  GSource* next = nullptr;  // own reference; the pending append
  bool ended = false;       // the message finished (written or cut)

  ~AnswerFeed() {
    cancel();
    g_bytes_unref(whole);
  }
  void cancel() {
    if (next == nullptr) return;
    g_source_destroy(next);
    g_source_unref(next);
    next = nullptr;
  }
  void append() {
    const gsize size = std::min<gsize>(kAnswerPiece, g_bytes_get_size(whole) - appended);
    GBytes* piece = g_bytes_new_from_bytes(whole, appended, size);
    soup_message_body_append_bytes(soup_server_message_get_response_body(msg), piece);
    g_bytes_unref(piece);
    appended += size;
  }
  // A piece was written: libsoup, finding no more, pauses the message; the next piece
  // comes on the loop's next turn, and with it the message goes on.
  static void onWroteChunk(SoupServerMessage*, gpointer data) {
    auto* feed = static_cast<AnswerFeed*>(data);
    if (feed->ended || feed->next != nullptr || feed->appended == g_bytes_get_size(feed->whole)) return;
    feed->next = g_idle_source_new();
    g_source_set_priority(feed->next, G_PRIORITY_DEFAULT);
    g_source_set_callback(
        feed->next,
        [](gpointer data) -> gboolean {
          auto* feed = static_cast<AnswerFeed*>(data);
          g_source_unref(feed->next);
          feed->next = nullptr;
          if (feed->ended) return G_SOURCE_REMOVE;
          feed->append();
          soup_server_message_unpause(feed->msg);
          return G_SOURCE_REMOVE;
        },
        feed, nullptr);
    g_source_attach(feed->next, g_main_context_get_thread_default());
  }
  static void onFinished(SoupServerMessage*, gpointer data) {
    auto* feed = static_cast<AnswerFeed*>(data);
    feed->ended = true;
    feed->cancel();
  }
};

void respond(SoupServerMessage* msg, Reply reply) {
  soup_server_message_set_status(msg, static_cast<guint>(reply.status), nullptr);
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
  for (const auto& [name, value] : reply.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
  if (!reply.contentType.empty()) soup_message_headers_replace(headers, "Content-Type", reply.contentType.c_str());
  SoupMessageBody* body = soup_server_message_get_response_body(msg);
  // The body's bytes are the reply's own, kept until libsoup is done with them.
  auto* owned = new std::string(std::move(reply.body));
  GBytes* whole = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                             [](gpointer text) { delete static_cast<std::string*>(text); }, owned);
  // A chunked answer is sent as its body grows: the server ends it only once told the body is whole.
  if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CHUNKED) {
    soup_message_body_append_bytes(body, whole);
    g_bytes_unref(whole);
    soup_message_body_complete(body);
    return;
  }
  if (g_bytes_get_size(whole) <= kAnswerPiece) {
    soup_message_body_append_bytes(body, whole);
    g_bytes_unref(whole);
    return;
  }
  soup_message_headers_set_content_length(headers, static_cast<goffset>(g_bytes_get_size(whole)));
  auto* feed = new AnswerFeed{msg, whole};
  g_signal_connect(msg, "finished", G_CALLBACK(&AnswerFeed::onFinished), feed);
  g_signal_connect_data(msg, "wrote-chunk", G_CALLBACK(&AnswerFeed::onWroteChunk), feed,
                        [](gpointer data, GClosure*) { delete static_cast<AnswerFeed*>(data); }, GConnectFlags{});
  feed->append();
}

}  // namespace moravin::service
