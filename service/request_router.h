// Where each request the service's server takes goes: a request for another host name is
// refused, a WebSocket upgrade is let through only for the program's own sockets and
// within their caps, a request that waits on a password hash is answered from the hash
// pool's threads, every other one at once. Main context only.
#pragma once

#include <libsoup/soup.h>

#include <memory>

#include "service/body_intake.h"
#include "service/cloud_service.h"
#include "service/connection_table.h"
#include "service/hash_pool.h"
#include "service/server_limits.h"

namespace moravin::service {

class RequestRouter final {
 public:
  // Every reference outlives the router.
  RequestRouter(CloudService& service, BodyIntake& intake, const ConnectionTable& connections,
                const ServerLimits& limits, GMainContext* context);
  RequestRouter(const RequestRouter&) = delete;
  RequestRouter& operator=(const RequestRouter&) = delete;
  // The running hashes end; their answers find the router gone.
  ~RequestRouter();

  // libsoup's handler of every path.
  static void onRequest(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer self);

 private:
  struct Pending;

  void answer(SoupServerMessage* msg, const char* path);
  static gboolean onAnswered(gpointer pending);

  CloudService& service_;
  BodyIntake& intake_;
  const ConnectionTable& connections_;
  const ServerLimits& limits_;
  GMainContext* context_;  // own reference
  std::shared_ptr<RequestRouter*> self_;  // cleared when the router goes: answers due later see it
  std::unique_ptr<HashPool> pool_;
};

}  // namespace moravin::service
