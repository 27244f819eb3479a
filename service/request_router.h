// Where each request the service's server takes goes: what a web page may have sent is
// refused from its headers, a request for another host name is refused, a WebSocket upgrade is let through only for the program's own sockets and
// within their caps, a request that waits on a password hash is answered from the hash
// pool's threads, a sync upload (which may wait on a long merge) from a pool of its own,
// a read that may take long (a download) from another, a read short by nature (an index,
// a receipt question) from a third, every other one at once. A request a pool took on is
// answered whenever its work ends, its answer handed over without a copy and written a
// piece at a time (respond()):
// its connection's deadline waits while the pool has it, and runs again for the answer.
// Main context only.
#pragma once

#include <libsoup/soup.h>

#include <memory>
#include <optional>
#include <string>

#include "service/body_intake.h"
#include "service/cloud_service.h"
#include "service/connection_table.h"
#include "service/hash_pool.h"
#include "service/server_limits.h"

namespace moravin::service {

class RequestRouter final {
 public:
  // Every reference outlives the router.
  RequestRouter(CloudService& service, BodyIntake& intake, ConnectionTable& connections,
                const ServerLimits& limits, GMainContext* context);
  RequestRouter(const RequestRouter&) = delete;
  RequestRouter& operator=(const RequestRouter&) = delete;
  // The running hashes, uploads and merges end; their answers find the router gone.
  ~RequestRouter();

  // The header the program's client sends on every request to the service: a web page
  // cannot add it without a preflight, which the service does not answer.
  static constexpr const char* kClientHeader = "X-Moravin-Client";
  // The refusal of a request a web page may have sent, from its headers alone: anything
  // naming an origin or fetched from another site (403), a GET that changes something
  // without the client's header (403), a POST whose body is not JSON without it (415).
  // Nothing for what the program sends. `path` is decoded, without the leading "/".
  [[nodiscard]] static std::optional<Reply> pageRefusal(const std::string& method, const std::string& path,
                                                        SoupMessageHeaders* headers);

  // libsoup's handler of every path.
  static void onRequest(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer self);

 private:
  struct Pending;

  void answer(SoupServerMessage* msg, const char* path);
  static gboolean onAnswered(gpointer pending);

  CloudService& service_;
  BodyIntake& intake_;
  ConnectionTable& connections_;
  const ServerLimits& limits_;
  GMainContext* context_;  // own reference
  std::shared_ptr<RequestRouter*> self_;  // cleared when the router goes: answers due later see it
  std::unique_ptr<HashPool> pool_;
  // Sync uploads: they take the store's lock, so at the loop's priority; the merges they
  // make with the lock let go run below it, on `merges_`.
  std::unique_ptr<HashPool> uploads_;
  // Uploads of a few records (a day's line, one note): a lane of their own, so a device's
  // save is not queued behind pages of hundreds of stale records that fill `uploads_`.
  std::unique_ptr<HashPool> smallUploads_;
  std::unique_ptr<HashPool> merges_;
  // Long reads: on connections of their own (ServiceStore::Reader), but they take the
  // store's lock for their session, so at the loop's priority. As many threads as the
  // store keeps readers, and a bounded queue: a flood is answered "busy".
  std::unique_ptr<HashPool> reads_;
  // Reads short by nature, on the readers the store keeps for them: a device's index or
  // receipt question never queues behind downloads that fill `reads_` for seconds each.
  std::unique_ptr<HashPool> shortReads_;
};

}  // namespace moravin::service
