// The earlier versions of one day item: those kept locally for the current sub-account
// merged with those the cloud keeps, newest first; restoring one into the live record;
// deleting the whole history. Signed out, or when the download fails, the local versions
// alone are listed. The local history is emptied only once the server confirmed its
// deletion (signed out: at once). One instance while its page lives. No GTK; UI thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/controller.h"
#include "framework/registry.h"
#include "framework/rx.h"
#include "net/http/api_call_status.h"
#include "services/calendar/usermodel/item_table.h"

namespace moravin {

class HistoryListController final : public Controller, public Registered<HistoryListController> {
 public:
  using Versions = std::vector<std::shared_ptr<ItemTable>>;
  // The download of the server's versions: `onVersions` or `onError` runs once.
  using Download = std::function<void(const ItemTable& item, std::function<void(Versions)> onVersions,
                                      std::function<void(long long result, long long errorid, std::string)> onError)>;
  // The server's deletion of the item's versions.
  using Delete = std::function<void(const ItemTable& item, std::function<void()> onDone,
                                    std::function<void(long long result, long long errorid, std::string)> onError)>;

  // Without transports the cloud's requests are used; without `isSignedIn` the account's
  // state.
  explicit HistoryListController(Download download = nullptr, Delete remove = nullptr,
                                 std::function<bool()> isSignedIn = nullptr);

  // Finds the day item of `uniqueId` and its local versions, then fetches the server's.
  void parseParams(const std::string& uniqueId);
  void getHistory();
  // Writes the version's text, colour and app info into the day item and asks for a
  // data sync. False when there is no day item or the write failed.
  bool recoverHistory(const ItemTable& version);
  // Deletes the history; `done(true)` once it is gone, `done(false)` when the server
  // refused (the error toast was shown and nothing changed) or the local history could
  // not be written empty (the save warning was shown).
  void deleteHistory(std::function<void(bool)> done);

  [[nodiscard]] const Versions& versions() const { return versions_; }
  [[nodiscard]] const Versions& localVersions() const { return localVersions_; }
  [[nodiscard]] const std::shared_ptr<ItemTable>& dayItem() const { return dayItem_; }
  Rx<ApiCallStatus> status{ApiCallStatus::holding};

  // Server versions first, then local ones, skipping a version whose modification text
  // (or, without one, server time) is listed already; newest first.
  [[nodiscard]] static Versions merge(const Versions& server, const Versions& local);

 private:
  [[nodiscard]] bool signedIn() const;

  Download download_;
  std::function<bool()> isSignedIn_;
  Delete remove_;
  Versions versions_;
  Versions localVersions_;
  std::shared_ptr<ItemTable> dayItem_;
};

}  // namespace moravin
