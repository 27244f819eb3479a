// The cloud's sync side as a peer for tests, on top of a FakeCloud: the service's own sync
// protocol (service/sync_protocol.h) over a private in-memory store, so two clients sync
// through it exactly as through the local service. A request whose cookie names no
// account gets the invalid-sign-in envelope (-1002).
// Faults per request come from FakeCloud::fault (status, non-JSON, delay, drop before or
// after the server applied the request, hold until released, the n-th request); count
// skew of a reply's "list" and work done on the service's side before or while it
// handles a request are set here. State is locked: tests read and seed it from
// the test thread while the handlers run on the cloud's thread.
//
//   test::FakeCloud cloud;
//   test::FakeSyncPeer peer(cloud);
//   peer.addAccount("sid=ann", "ann");
//   peer.putDayItem("ann", {{"sUniqueID", "zqcal_mdays_20240102"}, {"sContent", "a"}});
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_cloud.h"

namespace moravin::test {

class FakeSyncPeer final {
 public:
  using Json = nlohmann::ordered_json;

  // What happens to the "list" of the next replies of a path.
  enum class Skew {
    none,
    fewer,      // the last entry left out
    extra,      // an entry no one asked for added
    duplicate,  // the first entry twice
    repeated,   // the last entry replaced by the first: the length asked for, one record missing
    garbage,    // a text among the entries
    noList,     // no "list" at all
  };

  // Whether the service keeps upload receipts: `none` is a service from before them (upload
  // ids unread, the receipts route unknown), until replaceService().
  enum class Receipts { kept, none };

  // Registers the sync endpoints on `cloud`; `srvno` is the data-server number served.
  explicit FakeSyncPeer(FakeCloud& cloud, int srvno = 1, Receipts receipts = Receipts::kept);
  FakeSyncPeer(const FakeSyncPeer&) = delete;
  FakeSyncPeer& operator=(const FakeSyncPeer&) = delete;
  ~FakeSyncPeer();

  // Requests with this exact cookie header speak for `account` (several devices or a
  // group cookie may share one account).
  void addAccount(const std::string& cookie, const std::string& account);

  // Changes made on the server's side (by another device), each at a new time of the
  // account's clock, which is returned. Records are in the wire form of a download:
  // day items keyed by ("sUniqueID", "s_account_id"), events by "e_cid" (an "e_mid" is
  // assigned when missing), notes by "c_id" (an "s_id" is assigned when missing).
  std::int64_t putDayItem(const std::string& account, Json record);
  std::int64_t putEvent(const std::string& account, Json record);
  std::int64_t putNote(const std::string& account, Json record);
  std::int64_t putConfig(const std::string& account, const std::string& key, Json value);

  // The current record, or null; versions oldest first.
  [[nodiscard]] Json dayItem(const std::string& account, const std::string& uniqueId, std::int64_t subAccount = 0) const;
  [[nodiscard]] Json event(const std::string& account, const std::string& cid) const;
  [[nodiscard]] Json note(const std::string& account, const std::string& cid) const;
  [[nodiscard]] std::vector<Json> dayItemVersions(const std::string& account, const std::string& uniqueId,
                                                  std::int64_t subAccount = 0) const;
  [[nodiscard]] std::vector<Json> noteVersions(const std::string& account, const std::string& cid) const;
  [[nodiscard]] std::size_t recordCount(const std::string& account, const std::string& kind) const;  // data, event, note
  [[nodiscard]] std::int64_t clock(const std::string& account) const;

  // The service is replaced by the current build on the same store, as an update of the
  // service does: receipts are kept from now on. Hooks set before (onMerged, onChange)
  // are not carried over. Call it with no request on its way.
  void replaceService();

  // Alters the "list" of the next `times` replies of `path` (negative: every reply).
  void skew(const std::string& path, Skew skew, int times = 1);

  // A service busy with a request a client gave up waiting for: handles `request` (as
  // recorded by the cloud) now, on the calling thread, as if it had come in before and
  // were done only now.
  FakeReply handle(const FakeRequest& request);
  // Runs `hook` once, on the cloud's thread, just before the next request of `path` is
  // handled.
  void beforeNext(const std::string& path, std::function<void()> hook);
  // Runs `hook` once an upload's merges are made, before they are stored (the store let
  // go, on the thread handling the upload); nullptr: none.
  void onMerged(std::function<void()> hook);

  // Called after every change of an account (uploads, configuration writes and the put
  // functions above) with the account, the kind ("sync", "event", "note", "config") and
  // the new time; on the thread that made the change (the cloud's for requests).
  void onChange(std::function<void(const std::string& account, const std::string& kind, std::int64_t ts)> hook);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace moravin::test
