// The fake peer behaves as the service's sync side: accounts by cookie, a clock per
// account that every change advances, index rows newer than the given timestamps, ids
// assigned on upload, every version kept, count skew and the change hook.
#include "fakes/fake_sync_peer.h"

#include <gtest/gtest.h>

#include "fakes/cloud_fixture.h"

namespace moravin {
namespace {

using Json = nlohmann::ordered_json;

class FakeSyncPeerTest : public test::CloudFixture {
 protected:
  // Posts `body` with the cookie and returns the payload (or the error id as {"errorid"}).
  Json post(const std::string& path, const Json& body, const std::string& cookie = "sid=ann") {
    RequestOptions<Json> options;
    options.headers.emplace_back("cookie", cookie);
    options.data = body;
    const test::Outcome out = call<Json>(url(path), RequestType::post, std::move(options));
    if (!out.succeeded) return Json{{"errorid", out.errorid}};
    return out.payload.value_or(Json::object());
  }
  static std::string text(const Json& record) { return record.dump(); }
};

TEST_F(FakeSyncPeerTest, UploadsGetANewTimeAndIdsAndShowInTheIndexOfOtherDevices) {
  test::FakeSyncPeer peer(cloud_);
  peer.addAccount("sid=ann", "ann");
  peer.addAccount("sid=ann-phone", "ann");
  peer.addAccount("sid=bob", "bob");
  std::vector<std::string> changes;
  peer.onChange([&](const std::string& account, const std::string& kind, std::int64_t ts) {
    changes.push_back(account + ":" + kind + ":" + std::to_string(ts));
  });

  const Json day = post("api/data/v1/upload",
                        {{"jdata", {text({{"sUniqueID", "zqcal_mdays_20240102"}, {"s_account_id", 2}, {"sContent", "a"}})}}});
  EXPECT_EQ(day["timestamp"], 1);
  EXPECT_EQ(day["list"][0]["cd_mdtoken"], 1);
  EXPECT_EQ(day["list"][0]["u_id"], 2);
  const Json event = post("api/event/v1/upload", {{"edata", {text({{"e_cid", "ev_1"}, {"e_contents", "x"}})}}});
  EXPECT_EQ(event["timestamp"], 2);
  const std::string mid = event["list"][0]["e_mid"];
  EXPECT_FALSE(mid.empty());
  const Json note = post("api/note/upload", {{"jdata", {text({{"c_id", "note_1"}, {"title", "t"}})}}});
  const std::string sid = note["list"][0]["s_id"];
  EXPECT_FALSE(sid.empty());

  // Another device of the same account sees every row after 0, nothing after the clock.
  Json index = post("api/sync/v2/index/data,event,note",
                    {{"data_timestamp", 0}, {"event_timestamp", 0}, {"note_timestamp", 0}}, "sid=ann-phone");
  EXPECT_EQ(index["timestamp"], 3);
  EXPECT_EQ(index["data"]["list"][0], (Json{{"cd_unique_id", "zqcal_mdays_20240102"}, {"cd_cdate", ""},
                                           {"cd_mdtoken", 1}, {"s_account_id", 2}}));
  EXPECT_EQ(index["event"]["list"][0]["e_mid"], mid);
  EXPECT_EQ(index["note"]["list"][0]["s_id"], sid);
  index = post("api/sync/v2/index/data,note", {{"data_timestamp", 1}, {"note_timestamp", 2}}, "sid=ann-phone");
  EXPECT_TRUE(index["data"]["list"].empty());
  EXPECT_EQ(index["note"]["list"].size(), 1u);
  EXPECT_FALSE(index.contains("event"));
  // A group member asking for other sub-accounts sees none of these rows; another
  // account sees nothing at all.
  index = post("api/sync/v2/index/data", {{"data_timestamp", 0}, {"s_account_id", "5,6"}});
  EXPECT_TRUE(index["data"]["list"].empty());
  EXPECT_TRUE(post("api/sync/v2/index/data", {{"data_timestamp", 0}}, "sid=bob")["data"]["list"].empty());

  // Downloads by key and server id; a second upload keeps the ids and adds a version.
  EXPECT_EQ(post("api/data/v2/download", {{"jid", {"zqcal_mdays_20240102-2", "zqcal_mdays_20240103-0"}}})["list"]
                .size(),
            1u);
  EXPECT_EQ(post("api/event/v1/download", {{"emid", {mid}}})["list"][0]["e_contents"], "x");
  post("api/note/upload", {{"jdata", {text({{"c_id", "note_1"}, {"title", "t2"}, {"last_time", 3}})}}});
  EXPECT_EQ(peer.note("ann", "note_1")["s_id"], sid);
  EXPECT_EQ(peer.noteVersions("ann", "note_1").size(), 2u);
  EXPECT_EQ(post("api/note/download", {{"sid", {sid}}, {"history", 1}})["list"][0]["data_full"].size(), 2u);

  EXPECT_EQ(changes, (std::vector<std::string>{"ann:sync:1", "ann:event:2", "ann:note:3", "ann:note:4"}));
  EXPECT_EQ(peer.clock("bob"), 0);
}

TEST_F(FakeSyncPeerTest, UnknownCookiesSkewAndFaultsAfterTheServerApplied) {
  test::FakeSyncPeer peer(cloud_);
  peer.addAccount("sid=ann", "ann");
  EXPECT_EQ(post("api/sync/v2/index/data", {{"data_timestamp", 0}}, "sid=nobody"), (Json{{"errorid", -1002}}));
  steps_.clear();

  for (int i = 0; i < 3; ++i) peer.putDayItem("ann", {{"sUniqueID", "zqcal_mdays_2024010" + std::to_string(i + 1)}});
  const Json keys = {{"jid", {"zqcal_mdays_20240101-0", "zqcal_mdays_20240102-0", "zqcal_mdays_20240103-0"}}};
  struct Case {
    test::FakeSyncPeer::Skew skew;
    std::size_t entries;
    bool hasList;
  };
  using S = test::FakeSyncPeer::Skew;
  for (const Case& c : {Case{S::fewer, 2, true}, Case{S::extra, 4, true}, Case{S::duplicate, 4, true},
                        Case{S::garbage, 4, true}, Case{S::noList, 0, false}, Case{S::none, 3, true}}) {
    SCOPED_TRACE(static_cast<int>(c.skew));
    peer.skew("api/data/v2/download", c.skew);
    const Json reply = post("api/data/v2/download", keys);
    EXPECT_EQ(reply.contains("list"), c.hasList);
    if (c.hasList) EXPECT_EQ(reply["list"].size(), c.entries);
  }

  // The connection drops after the server stored the upload: the client hears nothing,
  // the peer has the record.
  test::Fault drop;
  drop.drop = true;
  drop.applyBeforeDrop = true;
  cloud_.fault("api/note/upload", drop, 1);
  EXPECT_EQ(post("api/note/upload", {{"jdata", {text({{"c_id", "note_9"}})}}})["errorid"], 0);
  EXPECT_FALSE(peer.note("ann", "note_9").is_null());
  // Dropped before: nothing stored. The second request of the path is the one hit.
  drop.applyBeforeDrop = false;
  drop.skip = 1;
  cloud_.fault("api/note/upload", drop, 1);
  EXPECT_FALSE(post("api/note/upload", {{"jdata", {text({{"c_id", "note_10"}})}}}).contains("errorid"));
  EXPECT_EQ(post("api/note/upload", {{"jdata", {text({{"c_id", "note_11"}})}}})["errorid"], 0);
  EXPECT_TRUE(peer.note("ann", "note_11").is_null());
}

}  // namespace
}  // namespace moravin
