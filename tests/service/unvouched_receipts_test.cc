// A store written by a service from before upload receipts, opened by one that keeps them:
// an upload the older service may have stored without a receipt is not answered "not
// stored" as if that were certain. The question says "unknown" beside the "stored": false
// an older program reads; sent back with the record its device sent, it is settled by the
// versions kept from before receipts began. Records stored since are vouched for as ever.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "service/sync_protocol.h"
#include "support/main_loop.h"
#include "support/temp_home.h"

namespace moravin::service {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kKey = "zqcal_mdays_20240102-0";
const std::string kOlderId = "0123456789abcdef0123456789abcd01";

class UnvouchedReceiptsTest : public ::testing::Test {
 protected:
  // The day as a device sends it: `text`, made from the server version of time `base`.
  static Json day(const std::string& text, std::int64_t base, const char* uniqueId = "zqcal_mdays_20240102") {
    return {{"sUniqueID", uniqueId}, {"s_account_id", 0}, {"sContent", text}, {"nSTime", base}};
  }

  // A service of this build (or, with Receipts::none, one from before receipts) on the file.
  void start(SyncProtocol::Receipts receipts = SyncProtocol::Receipts::kept) {
    sync_.reset();
    store_.reset();
    std::string error;
    store_ = ServiceStore::open((home_.home() / "service.db").string(), error);
    ASSERT_TRUE(store_) << error;
    {
      std::lock_guard lock(store_->mutex());
      ASSERT_TRUE(store_->ensureAccount("ann"));
      ASSERT_TRUE(store_->addSession("sid=ann", "ann"));
    }
    sync_ = std::make_unique<SyncProtocol>(*store_, 1, receipts);
  }
  // The whole reply envelope of a request as ann's device.
  Json call(const std::string& path, const Json& body) {
    Request r;
    r.method = "POST";
    r.path = path;
    r.rawPath = path;
    r.headers["cookie"] = "sid=ann";
    r.body = body.dump();
    const std::optional<Reply> reply = sync_->handle(r);
    return reply ? Json::parse(reply->body, nullptr, false) : Json();
  }
  // The time an upload of `record` (with upload id `id`, when one) was answered with.
  std::int64_t upload(const Json& record, const std::string& id = "") {
    Json body{{"jdata", {record.dump()}}};
    if (!id.empty()) body["upload_ids"] = {{kKey, id}};
    const Json reply = call("api/data/v1/upload", body);
    EXPECT_EQ(reply.value("result", 0), 1) << reply.dump();
    return reply["vdata"]["list"][0].value("cd_mdtoken", std::int64_t{0});
  }
  // The receipt question's entry for `id` of the day `key`, with `sent` when it is a record.
  Json ask(const std::string& id, const Json& sent = nullptr, const std::string& key = kKey) {
    Json body{{"kind", "data"}, {"uploads", {{key, id}}}};
    if (sent.is_object()) body["sent"] = {{key, sent.dump()}};
    const Json reply = call("api/sync/v1/receipts", body);
    EXPECT_EQ(reply.value("result", 0), 1) << reply.dump();
    return reply["vdata"]["list"][0];
  }

  test::TempHome home_;
  std::unique_ptr<ServiceStore> store_;
  std::unique_ptr<SyncProtocol> sync_;
};

TEST_F(UnvouchedReceiptsTest, AnUploadFromBeforeReceiptsIsSettledByTheVersionsKeptThen) {
  // The older service stores "Bread", then "Bread rye" from it (its id unread).
  start(SyncProtocol::Receipts::none);
  const std::int64_t first = upload(day("Bread", 0));
  const std::int64_t rye = upload(day("Bread rye", first), kOlderId);
  ASSERT_GT(rye, first);
  EXPECT_EQ(call("api/sync/v1/receipts", {{"kind", "data"}, {"uploads", {{kKey, kOlderId}}}}), Json())
      << "an older service has no such path";

  start();
  const Json unknown = ask(kOlderId);
  EXPECT_EQ(unknown.value("stored", true), false) << "an older program reads what it always read";
  EXPECT_EQ(unknown.value("unknown", false), true);

  struct Case {
    const char* name;
    Json sent;
    bool stored;
  };
  const Case cases[] = {
      {"what it sent is a version kept then", day("Bread rye", first), true},
      {"nothing kept then holds it", day("Bread brown", first), false},
      {"only a version older than its own base holds it", day("Bread", rye), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Json entry = ask(kOlderId, c.sent);
    EXPECT_EQ(entry.value("stored", !c.stored), c.stored);
    EXPECT_FALSE(entry.contains("unknown"));
    if (c.stored) {
      EXPECT_EQ(entry["time"], rye);
      EXPECT_EQ(entry["row"]["cd_mdtoken"], rye);
      EXPECT_EQ(entry["row"]["cd_unique_id"], "zqcal_mdays_20240102");
    }
  }

  // A record stored only since receipts began is vouched for: "not stored" is final. So
  // after a restart, too: the mark of where receipts began is written once.
  const std::string key = "zqcal_mdays_20240103-0";
  const Json later = day("Tea", 0, "zqcal_mdays_20240103");
  upload(later);
  start();
  const std::string neverSeen = "0123456789abcdef0123456789abcd02";
  EXPECT_EQ(ask(neverSeen, nullptr, key), Json({{"key", key}, {"id", neverSeen}, {"stored", false}}));
  EXPECT_EQ(ask(kOlderId).value("unknown", false), true);

  // A "sent" no program sends is refused.
  for (const Json& sent : {Json{{kKey, 1}}, Json{{key, later.dump()}}, Json::array()}) {
    SCOPED_TRACE(sent.dump());
    const Json reply = call("api/sync/v1/receipts", {{"kind", "data"}, {"uploads", {{kKey, kOlderId}}}, {"sent", sent}});
    EXPECT_NE(reply.value("result", 1), 1) << reply.dump();
  }
}

// The record a follow-up sends back is read and compared with the kept versions with
// nothing held: while one waits there, another request that takes the store is answered.
TEST_F(UnvouchedReceiptsTest, AFollowUpIsComparedWithNothingHeld) {
  start(SyncProtocol::Receipts::none);
  const std::int64_t first = upload(day("Bread", 0));
  const std::int64_t rye = upload(day("Bread rye", first), kOlderId);
  start();

  std::mutex mutex;
  std::condition_variable wake;
  bool compared = false;
  bool othersAnswered = false;
  bool answeredMeanwhile = false;
  sync_->onRead([&] {
    std::unique_lock lock(mutex);
    compared = true;
    wake.notify_all();
    // Bounded: where the compare holds the store, the other answer comes only after it.
    answeredMeanwhile = wake.wait_for(lock, test::kWaitLimit, [&] { return othersAnswered; });
  });
  Json entry;
  std::thread device([&] { entry = ask(kOlderId, day("Bread rye", first)); });
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(wake.wait_for(lock, test::kWaitLimit, [&] { return compared; }));
  }
  Request settings;
  settings.method = "GET";
  settings.path = settings.rawPath = "api/users/config";
  settings.headers["cookie"] = "sid=ann";
  const std::optional<Reply> other = sync_->handle(settings);
  {
    std::lock_guard lock(mutex);
    othersAnswered = true;
  }
  wake.notify_all();
  device.join();
  sync_->onRead(nullptr);
  ASSERT_TRUE(other);
  EXPECT_EQ(other->status, 200);
  EXPECT_TRUE(answeredMeanwhile) << "the other request waited for the compare";
  EXPECT_EQ(entry.value("stored", false), true);
  EXPECT_EQ(entry.value("time", std::int64_t{0}), rye);
}

}  // namespace
}  // namespace moravin::service
