// A stand-in for the sync coordinator in tests of the screens and services that ask
// for syncs: it records every request and says it is syncing while `syncing` is set.
// Register it under SyncService with install().
//
//   auto& sync = test::FakeSyncService::install();
//   ... the code under test saves a record ...
//   ASSERT_EQ(sync.requests.size(), 1u);
//   EXPECT_EQ(sync.requests[0].type, ESyncType::event);
#pragma once

#include <memory>
#include <vector>

#include "framework/registry.h"
#include "services/sync/sync_service.h"

namespace moravin::test {

class FakeSyncService final : public SyncService {
 public:
  struct Request {
    ESyncType type = ESyncType::empty;
    bool showTip = false;
    friend bool operator==(const Request&, const Request&) = default;
  };

  // Registers a new fake under SyncService (permanent, like the real one) and returns it.
  static FakeSyncService& install() {
    return static_cast<FakeSyncService&>(
        Registry::instance().put<SyncService>(std::unique_ptr<SyncService>(new FakeSyncService()), true));
  }

  void needSync(ESyncType type, bool showTip = false) override { requests.push_back({type, showTip}); }
  [[nodiscard]] bool isSyncing() const override { return syncing; }

  std::vector<Request> requests;
  bool syncing = false;
};

}  // namespace moravin::test
