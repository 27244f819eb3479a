// The whole request side of the cloud service over one store: the account and sync
// protocols, and the answers to everything else a client may send (a body over the cap,
// a path no protocol knows), each in the service's error envelope. handle() never
// throws.
//
//   auto store = ServiceStore::open(path, error);
//   CloudService service(*store, options);
//   Reply reply = service.handle(request);
#pragma once

#include <memory>
#include <string>

#include "service/account_protocol.h"
#include "service/cloud_message.h"
#include "service/service_store.h"
#include "service/sync_protocol.h"

namespace moravin::service {

class CloudService final {
 public:
  // The largest request body taken (16 MiB): more than 300 records of any kind.
  static constexpr std::size_t kMaxBody = 16u << 20;

  // `receipts`: SyncProtocol::Receipts::none only where a test runs a service from before
  // upload receipts.
  CloudService(ServiceStore& store, AccountProtocol::Options options,
               SyncProtocol::Receipts receipts = SyncProtocol::Receipts::kept);
  CloudService(const CloudService&) = delete;
  CloudService& operator=(const CloudService&) = delete;

  [[nodiscard]] Reply handle(const Request& request);

  // Lets a script that can read `key` (the service writes it to a file only its user can
  // read, in its data folder) tell this service, listening on `port`, from another program
  // on that port: "GET local/owner?nonce=<32 to 128 hex digits>" answers
  // HMAC-SHA-256(key, "<nonce>:<port>") in hex, which proves the key without showing it,
  // and names the port, so a program on another port that hands the nonce on to this
  // service gets a proof for the wrong port. Without a key the route does not exist.
  // Set before the first request.
  void setOwnerKey(std::string key, int port) {
    ownerKey_ = std::move(key);
    ownerPort_ = port;
  }

  [[nodiscard]] AccountProtocol& accounts() { return accounts_; }
  [[nodiscard]] SyncProtocol& sync() { return sync_; }

 private:
  AccountProtocol accounts_;
  SyncProtocol sync_;
  std::string ownerKey_;
  int ownerPort_ = 0;
};

}  // namespace moravin::service
