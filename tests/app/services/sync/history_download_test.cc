// History replies become local records as sync downloads do; a reply missing a
// required list cannot be read. The requests go to the location's data host with the
// sync cookie, and round-trip through the fake peer's kept versions.
#include "services/sync/history_download.h"

#include <gtest/gtest.h>

#include "fakes/cloud_fixture.h"
#include "fakes/fake_sync_peer.h"
#include "services/sync/data_download.h"
#include "services/sync/note_download.h"

namespace moravin {
namespace {

using Json = nlohmann::ordered_json;

// Versions sit two levels down, in the cd_data_full list of the outer list's first entry. The
// second version here carries only three members, so an absent member must not make the reply
// unreadable.
TEST(HistoryDownloadReaders, DayItemVersionsBecomeRecords) {
  const Json payload = Json::parse(R"({"count": 1, "list": [{"cd_data_full": {"list": [
      {"sUniqueID": "zqcal_mdays_20240102", "lnItemId": 7, "lnProjectId": 2, "sContent": "a%0D%0Ab+c",
       "sBgColor": "FF0000", "sAppInfo": "x%3Dy", "sCDate": "2024-01-02T10%3A00%3A00Z", "sMDate": 5,
       "nSTime": 99, "sDeviceID": "d", "uType": 0, "lnUserId": 3},
      {"sUniqueID": "zqcal_mdays_20240102", "s_account_id": 4, "sMDate": "2024-01-03T00:00:00Z"}]}},
      {"cd_data_full": {"list": [{"sUniqueID": "ignored"}]}}]})");
  std::string error;
  const auto versions = HistoryDownload::readDataHistory(payload, &error);
  // The reader returns an empty optional for a reply it cannot read, so this must stop the test
  // before the dereferences below.
  ASSERT_TRUE(versions) << error;
  ASSERT_EQ(versions->size(), 2u);  // only the first entry counts
  const ItemTable& first = *(*versions)[0];
  EXPECT_EQ(first.it_id, 7);
  EXPECT_EQ(first.pj_id, 2);
  EXPECT_EQ(first.it_unique_id, "zqcal_mdays_20240102");
  // The text arrives form-encoded: a%0D%0Ab+c decodes to a, CR, LF, b, space, c, and the CR LF
  // pair is then stored as a single newline.
  EXPECT_EQ(first.it_content, "a\nb c");
  EXPECT_EQ(first.it_bgcolor, "FF0000");
  EXPECT_EQ(first.it_appinfo, "x=y");
  EXPECT_EQ(first.it_cdate, "2024-01-02T10:00:00Z");
  EXPECT_EQ(first.it_mdate, "");  // not text: empty
  EXPECT_EQ(first.it_stime, 99);
  // A true it_mtime marks a local edit still to be uploaded, so an old version must come out with
  // false or it would look like unsent work.
  EXPECT_EQ(first.it_mtime, false);
  EXPECT_FALSE(first.u_id.has_value());  // no sub-account named: none, not 0
  EXPECT_EQ((*versions)[1]->u_id, 4);

  // A sync download of the same record does give 0.
  const auto record = DataDownload::fromJson(payload["list"][0]["cd_data_full"]["list"][0]);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->toItemTable()->u_id, 0);
}

// The payload does name an owner (u_mid m1) and a server id (s_id sn1). The history reader leaves
// both unset, while the sync reader at the end of the test keeps them from the very same object.
TEST(HistoryDownloadReaders, NoteVersionsHaveNoOwnerAndNoServerId) {
  const Json payload = Json::parse(R"({"list": [{"data_full": [
      {"u_mid": "m1", "c_id": "note_1", "s_id": "sn1", "title": "T%C3%A4", "content": "l1%0D%0Al2",
       "bkgnd_color": "00FF00", "ext_info": "%7B%22bgColor%22%3A%22FFFFFF%22%7D", "status": 1, "type": 1,
       "cdate": "c", "mdate": "m", "last_time": 12}]}]})");
  const auto versions = HistoryDownload::readNoteHistory(payload);
  ASSERT_TRUE(versions);
  ASSERT_EQ(versions->size(), 1u);
  const NoteTable& v = *(*versions)[0];
  EXPECT_FALSE(v.u_mid.has_value());
  EXPECT_FALSE(v.nt_mid.has_value());
  EXPECT_FALSE(v.u_id.has_value());
  EXPECT_EQ(v.nt_unique_id, "note_1");
  // %C3%A4 is the two-byte UTF-8 form of one letter, so decoding has to work on bytes and leave
  // them joined.
  EXPECT_EQ(v.nt_title, "Tä");
  EXPECT_EQ(v.nt_content, "l1\nl2");
  // The decoded ext_info stays a string of JSON text and is not parsed into members.
  EXPECT_EQ(v.nt_info, "{\"bgColor\":\"FFFFFF\"}");
  EXPECT_EQ(v.nt_stime, 12);
  // Nothing in the payload supplies the local note and project ids, so they stay 0.
  EXPECT_EQ(v.nt_id, 0);
  EXPECT_EQ(v.pj_id, 0);
  EXPECT_EQ(v.nt_mtime, false);

  const auto download = NoteDownload::fromJson(payload["list"][0]["data_full"][0]);
  ASSERT_TRUE(download);
  const auto synced = download->toNoteTable();
  EXPECT_EQ(synced->u_mid, "m1");
  EXPECT_EQ(synced->nt_mid, "sn1");
  EXPECT_EQ(synced->u_id, 0);
}

TEST(HistoryDownloadReaders, UnreadableRepliesAndEmptyOnes) {
  struct Case {
    const char* name;
    const char* payload;
    bool note;
    std::optional<std::size_t> versions;  // nothing: unreadable
  };
  // An empty list at either level is a valid reply with zero versions, but a missing list at
  // either level is unreadable. A number field sent as text also spoils the whole reply, unlike
  // the non-text sMDate in the first test, which only became empty.
  const Case cases[] = {
      {"day item: empty version list", R"({"list": [{"cd_data_full": {"list": []}}]})", false, 0},
      {"day item: empty list", R"({"list": []})", false, 0},
      {"day item: no list", R"({"count": 1})", false, std::nullopt},
      {"day item: no cd_data_full", R"({"list": [{}]})", false, std::nullopt},
      {"day item: cd_data_full without list", R"({"list": [{"cd_data_full": {}}]})", false, std::nullopt},
      {"day item: version time as text", R"({"list": [{"cd_data_full": {"list": [{"nSTime": "9"}]}}]})", false,
       std::nullopt},
      {"note: empty versions", R"({"list": [{"data_full": []}]})", true, 0},
      {"note: no data_full", R"({"list": [{"x": 1}]})", true, std::nullopt},
      {"note: no list", R"({})", true, std::nullopt},
      {"note: status as text", R"({"list": [{"data_full": [{"status": "1"}]}]})", true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Json payload = Json::parse(c.payload);
    // Stays empty unless the reader returns a value, so one comparison checks both readability and
    // count: an empty optional never equals 0.
    std::optional<std::size_t> got;
    if (c.note) {
      if (auto v = HistoryDownload::readNoteHistory(payload)) got = v->size();
    } else {
      if (auto v = HistoryDownload::readDataHistory(payload)) got = v->size();
    }
    EXPECT_EQ(got, c.versions);
  }
}

class HistoryDownloadTest : public test::CloudFixture {};

TEST_F(HistoryDownloadTest, RequestsTheKeptVersionsWithTheSyncCookie) {
  test::FakeSyncPeer peer(cloud_);
  peer.addAccount("sid=ann", "ann");
  peer.putDayItem("ann", {{"sUniqueID", "zqcal_mdays_20240102"}, {"s_account_id", 3}, {"sContent", "one"}});
  // Same id and sub-account as the put before it, so the peer keeps this as a second version, and
  // the reply lists the older one first.
  peer.putDayItem("ann", {{"sUniqueID", "zqcal_mdays_20240102"}, {"s_account_id", 3}, {"sContent", "two"}});
  peer.putNote("ann", {{"c_id", "note_1"}, {"s_id", "sn9"}, {"title", "a"}});
  signIn("sid=ann");

  ItemTable item;
  item.it_unique_id = "zqcal_mdays_20240102";
  item.u_id = 3;
  // An optional tells a callback that has not run from one that delivered an empty list.
  std::optional<HistoryDownload::ItemVersions> items;
  HistoryDownload::requestDataHistory(item, [&](HistoryDownload::ItemVersions v) { items = std::move(v); }, {});
  ASSERT_TRUE(test::pumpUntil([&] { return items.has_value(); }));
  ASSERT_EQ(items->size(), 2u);
  EXPECT_EQ((*items)[0]->it_content, "one");
  EXPECT_EQ((*items)[1]->it_content, "two");
  const auto sent = cloud_.requestsTo("api/data/v2/download");
  ASSERT_EQ(sent.size(), 1u);
  // The jid joins the record's unique id and its sub-account with a hyphen: zqcal_mdays_20240102
  // and 3 give zqcal_mdays_20240102-3. Day items ask with history 2, notes below with history 1.
  EXPECT_EQ(sent[0].json(), (Json{{"jid", {"zqcal_mdays_20240102-3"}}, {"history", 2}}));
  EXPECT_EQ(sent[0].header("cookie"), "sid=ann");

  NoteTable note;
  // Only the server id is set, because the note request is keyed by it and not by the note's own
  // unique id.
  note.nt_mid = "sn9";
  std::optional<HistoryDownload::NoteVersions> notes;
  HistoryDownload::requestNoteHistory(note, [&](HistoryDownload::NoteVersions v) { notes = std::move(v); }, {});
  ASSERT_TRUE(test::pumpUntil([&] { return notes.has_value(); }));
  ASSERT_EQ(notes->size(), 1u);
  EXPECT_EQ(cloud_.requestsTo("api/note/download")[0].json(), (Json{{"sid", {"sn9"}}, {"history", 1}}));

  // A note the server never confirmed has no server versions: nothing is asked.
  NoteTable local;
  std::optional<HistoryDownload::NoteVersions> none;
  HistoryDownload::requestNoteHistory(local, [&](HistoryDownload::NoteVersions v) { none = std::move(v); }, {});
  // There is no pumping before this check: with no server id the callback must run before
  // requestNoteHistory returns.
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());
  // The one request counted is the earlier one for sn9.
  EXPECT_EQ(cloud_.requestCount("api/note/download"), 1u);

  // An unreadable reply is an error for the page.
  cloud_.reply("POST", "api/data/v2/download", test::FakeReply::envelope(Json{{"count", 1}}));
  bool failed = false;
  // The scripted reply has a count but no list, so the reader rejects it. The failure must reach
  // the error callback, and the success callback must not run with an empty list.
  HistoryDownload::requestDataHistory(
      item, [](HistoryDownload::ItemVersions) { FAIL() << "no versions expected"; },
      [&](std::int64_t, std::int64_t, const std::string&) { failed = true; });
  ASSERT_TRUE(test::pumpUntil([&] { return failed; }));
}

}  // namespace
}  // namespace moravin
