// The service's request side without a network: input no client sends is answered with
// the error envelope and changes nothing, one account's records are out of reach of
// another's cookie, and accounts keep hashed passwords, mail codes only to the sink and
// end a session at sign-out.
#include "service/cloud_service.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "service_fixture.h"
#include "support/temp_home.h"

namespace moravin::service {
namespace {

using Json = nlohmann::ordered_json;

// Passes hand-built requests to the service, reads the HTTP status and the JSON envelope, then
// looks behind the reply at the records, the clock, the accounts and the mailed codes. Records
// travel as JSON text inside the JSON body, so an upload is parsed at two levels and can fail at
// either. An edit names the server time of the version it was made from, which is why several
// tests carry a time from one reply into the next upload. The registration test runs its own
// service on a database file, so that it can close the store and search the stored bytes.
Json envelopeOf(const Reply& reply) { return Json::parse(reply.body, nullptr, false); }

class CloudServiceTest : public ServiceFixture {
 protected:
  // Keeps only the envelope and drops the HTTP status; tests that check the status call the
  // service directly.
  Json post(const std::string& path, const std::string& body, const std::string& cookie = "sid=ann") {
    return envelopeOf(service_->handle(request("POST", path, cookie, body)));
  }
};

TEST_F(CloudServiceTest, BadInputGetsTheErrorEnvelopeAndChangesNothing) {
  const std::string day = R"({"sUniqueID":"zqcal_mdays_20240102","sContent":"a"})";
  // One good record first, so that the clock and the count have a value that a wrongly accepted
  // row would change.
  ASSERT_EQ(post("api/data/v1/upload", Json{{"jdata", {day}}}.dump())["result"], 1);
  const std::int64_t clock = service_->sync().clock("ann");

  Json page = Json::array();
  Json pageIds = Json::object();
  const std::string uploadId = "0123456789abcdef0123456789abcdef";
  // Runs from 0 to 300 inclusive, which makes 301 ids, k0-0 to k300-0: one more than the 300 a
  // download accepts below. The array serves the download row and the object, with an upload id
  // for each key, the receipt row.
  for (int i = 0; i <= 300; ++i) {
    std::string id = "k";
    id += std::to_string(i);
    page.push_back(id + "-0");
    pageIds[id + "-0"] = uploadId;
  }
  // Status and error id are separate because they differ by kind of failure: malformed input
  // carries 400 in both, while a missing session or a wrong code answers 200 and tells the failure
  // only in the envelope.
  struct Case {
    const char* name;
    const char* method;
    std::string path;
    std::string cookie;
    std::string body;
    int status;
    std::int64_t errorid;
  };
  const std::string upload = "api/data/v1/upload";
  const std::string index = "api/sync/v2/index/data,event,note";
  const std::string receipts = "api/sync/v1/receipts";
  // Each row differs from an acceptable request in the one point its name gives. The deeply nested
  // record hides its depth inside a string, so the outer body parses as shallow and the inner
  // parse has to refuse it. The timestamp 18446744073709551615 is the largest unsigned 64-bit
  // number; forced into a signed one it would turn into -1, so it must be refused and not
  // converted. The oversized body is one byte past the cap and gets 413 before its content
  // matters.
  const Case cases[] = {
      {"not JSON", "POST", upload, "sid=ann", "{x", 400, 400},
      {"a list, not an object", "POST", index, "sid=ann", "[1]", 400, 400},
      {"nested 100000 deep", "POST", index, "sid=ann", "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}",
       400, 400},
      {"a record nested 100000 deep", "POST", upload, "sid=ann",
       Json{{"jdata", {R"({"sUniqueID":"deep","x":)" + std::string(100000, '[') + std::string(100000, ']') + "}"}}}.dump(),
       400, 400},
      {"records not a list", "POST", upload, "sid=ann", R"({"jdata":"x"})", 400, 400},
      {"a record that is no text", "POST", upload, "sid=ann", R"({"jdata":[1]})", 400, 400},
      {"a record that is no JSON", "POST", upload, "sid=ann", R"({"jdata":["{"]})", 400, 400},
      {"a record without its id", "POST", upload, "sid=ann", R"({"jdata":["{}"]})", 400, 400},
      {"an event id of the wrong type", "POST", "api/event/v1/upload", "sid=ann", R"({"edata":["{\"e_cid\":5}"]})",
       400, 400},
      {"a negative sub-account", "POST", upload, "sid=ann",
       Json{{"jdata", {R"({"sUniqueID":"a","s_account_id":-1})"}}}.dump(), 400, 400},
      {"an id over 512 bytes", "POST", upload, "sid=ann",
       Json{{"jdata", {Json{{"sUniqueID", std::string(600, 'x')}}.dump()}}}.dump(), 400, 400},
      {"unanswered uploads as a list", "POST", upload, "sid=ann",
       Json{{"jdata", {day}}, {"unanswered_uploads", Json::array({"x"})}}.dump(), 400, 400},
      {"an unanswered upload's digest as a number", "POST", upload, "sid=ann",
       Json{{"jdata", {day}}, {"unanswered_uploads", {{"zqcal_mdays_20240102-0", 5}}}}.dump(), 400, 400},
      {"upload ids as a list", "POST", upload, "sid=ann",
       Json{{"jdata", {day}}, {"upload_ids", Json::array({uploadId})}}.dump(), 400, 400},
      {"an upload id as a number", "POST", upload, "sid=ann",
       Json{{"jdata", {day}}, {"upload_ids", {{"zqcal_mdays_20240102-0", 5}}}}.dump(), 400, 400},
      {"an upload id of 15 characters", "POST", upload, "sid=ann",
       Json{{"jdata", {day}}, {"upload_ids", {{"zqcal_mdays_20240102-0", uploadId.substr(0, 15)}}}}.dump(), 400, 400},
      {"an upload id with a slash", "POST", "api/note/upload", "sid=ann",
       Json{{"jdata", {R"({"c_id":"n1"})"}}, {"upload_ids", {{"n1", "0123456789/abcdef"}}}}.dump(), 400, 400},
      {"a receipt query without its kind", "POST", receipts, "sid=ann", Json{{"uploads", {{"k-0", uploadId}}}}.dump(),
       400, 400},
      {"a receipt query of another kind", "POST", receipts, "sid=ann",
       Json{{"kind", "day"}, {"uploads", {{"k-0", uploadId}}}}.dump(), 400, 400},
      {"a receipt query without uploads", "POST", receipts, "sid=ann", R"({"kind":"note"})", 400, 400},
      {"a receipt query's uploads as a list", "POST", receipts, "sid=ann",
       Json{{"kind", "note"}, {"uploads", Json::array({uploadId})}}.dump(), 400, 400},
      {"a receipt query's id of 65 characters", "POST", receipts, "sid=ann",
       Json{{"kind", "event"}, {"uploads", {{"e1", std::string(65, 'a')}}}}.dump(), 400, 400},
      {"a receipt query's id with a space", "POST", receipts, "sid=ann",
       Json{{"kind", "event"}, {"uploads", {{"e1", "0123456789 abcdef"}}}}.dump(), 400, 400},
      {"a receipt query's empty key", "POST", receipts, "sid=ann",
       Json{{"kind", "note"}, {"uploads", {{"", uploadId}}}}.dump(), 400, 400},
      {"a receipt query's key over 533 bytes", "POST", receipts, "sid=ann",
       Json{{"kind", "note"}, {"uploads", {{std::string(534, 'k'), uploadId}}}}.dump(), 400, 400},
      {"a receipt query of more than a page", "POST", receipts, "sid=ann",
       Json{{"kind", "data"}, {"uploads", pageIds}}.dump(), 400, 400},
      {"more than a page of ids", "POST", "api/data/v2/download", "sid=ann", Json{{"jid", page}}.dump(), 400, 400},
      {"a day id without its sub-account", "POST", "api/data/v2/download", "sid=ann", R"({"jid":["abc"]})", 400,
       400},
      {"a negative timestamp", "POST", index, "sid=ann", R"({"data_timestamp":-1})", 400, 400},
      {"a timestamp as text", "POST", index, "sid=ann", R"({"data_timestamp":"5"})", 400, 400},
      {"a timestamp past 64 bits", "POST", index, "sid=ann", R"({"data_timestamp":18446744073709551615})", 400, 400},
      {"a fractional timestamp", "POST", index, "sid=ann", R"({"note_timestamp":1.5})", 400, 400},
      {"a sub-account filter with a word", "POST", index, "sid=ann", R"({"s_account_id":"1,x"})", 400, 400},
      {"history as text", "POST", "api/note/download", "sid=ann", R"({"sid":[],"history":"1"})", 400, 400},
      {"history time as text", "POST", "api/data/v2/download", "sid=ann",
       R"({"jid":[],"history":2,"history_time":"5"})", 400, 400},
      {"history time below 0", "POST", "api/note/download", "sid=ann", R"({"sid":[],"history":1,"history_time":-1})",
       400, 400},
      {"no cookie", "POST", index, "", "{}", 200, errorid::kTokenInvalid},
      {"an unknown cookie", "POST", upload, "sid=mallory", Json{{"jdata", {day}}}.dump(), 200,
       errorid::kTokenInvalid},
      {"a receipt query with an unknown cookie", "POST", receipts, "sid=mallory",
       Json{{"kind", "data"}, {"uploads", {{"k-0", uploadId}}}}.dump(), 200, errorid::kTokenInvalid},
      {"an unknown path", "GET", "api/nothing", "sid=ann", "", 404, 404},
      {"a known path with another method", "GET", upload, "sid=ann", "", 404, 404},
      {"a body over the cap", "POST", upload, "sid=ann", std::string(CloudService::kMaxBody + 1, ' '), 413, 413},
      {"a sign-in that is no JSON", "POST", "api/email/app/login", "", "x", 400, 400},
      {"a password that is a number", "POST", "api/email/app/login", "", R"({"username":"a@b.co","password":5})",
       400, 400},
      {"a code for no address", "GET", "api/email/app/register/code?email=nope", "", "", 400, 400},
      {"an address with a space", "GET", "api/email/app/register/code?email=a b@c.de", "", "", 400, 400},
      {"a registration without a code asked for", "POST", "api/email/app/register", "",
       R"({"email":"c@d.ef","verifycode":"000000","password":"pw-123456"})", 200, errorid::kWrongCode},
      {"an empty password", "POST", "api/email/app/register", "",
       R"({"email":"c@d.ef","verifycode":"000000","password":""})", 400, 400},
      {"user information without a cookie", "GET", "api/user/info", "", "", 200, errorid::kTokenInvalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All rows go to the same service, so the checks after the loop cover the effects of the whole
    // table at once.
    const Reply reply = service_->handle(request(c.method, c.path, c.cookie, c.body));
    EXPECT_EQ(reply.status, c.status);
    const Json envelope = envelopeOf(reply);
    // Must stop the test here: a body that does not parse gives a discarded value, and looking up
    // members in that is an error of its own.
    ASSERT_TRUE(envelope.is_object()) << reply.body;
    EXPECT_EQ(envelope["result"], 0);
    EXPECT_EQ(envelope["errorid"], c.errorid);
  }
  // The clock also catches a write that leaves the number of records the same, such as a new
  // version of the day stored above.
  EXPECT_EQ(service_->sync().clock("ann"), clock);
  EXPECT_EQ(service_->sync().count("ann", RecordKind::data), 1u);
  // The rows that register this address fail on the code or the empty password, and neither may
  // leave an account behind.
  EXPECT_FALSE(service_->accounts().account("c@d.ef"));
  EXPECT_TRUE(mailed_.empty());
}

// A download answers each record once however often a page names it, and stops adding
// records once its reply passes what a client reads (64 MiB).
TEST_F(CloudServiceTest, ADownloadReplyIsBounded) {
  const auto day = [](int n) { return "d" + std::to_string(n); };
  // Sizes are chosen for the two checks below. Record 0 has 256 KiB, so 300 copies of it would
  // come to 75 MiB; records 1 to 16 have 4 MiB each, which is 64 MiB together, and record 0 takes
  // the sum past the bound. They are put into the store directly and skip the upload route.
  for (int n = 0; n < 17; ++n) {
    ASSERT_TRUE(service_->sync().put("ann", RecordKind::data,
                                     Json{{"sUniqueID", day(n)}, {"sContent", std::string(n == 0 ? 256u << 10 : 4u << 20, 'x')}}));
  }
  const auto download = [&](const Json& ids) {
    return service_->handle(request("POST", "api/data/v2/download", "sid=ann", Json{{"jid", ids}}.dump()));
  };
  Json repeated = Json::array();
  // 300 ids are still an accepted page, so the answer of one record comes from dropping repeats
  // and not from a refusal.
  for (int n = 0; n < 300; ++n) repeated.push_back(day(0) + "-0");
  EXPECT_EQ(envelopeOf(download(repeated))["vdata"]["count"], 1);

  Json all = Json::array();
  for (int n = 0; n < 17; ++n) all.push_back(day(n) + "-0");
  const Reply reply = download(all);
  // The contents alone exceed 64 MiB before any JSON around them is counted, so at least one
  // record must have been left out.
  EXPECT_LT(reply.body.size(), std::size_t{64} << 20);
  // Guards against an empty reply, which would satisfy the size check as well.
  EXPECT_GT(envelopeOf(reply)["vdata"]["count"], 0);
}

// An upload page that names one record twice, with or without an upload id for it, is
// refused whole: 400, nothing of the page stored, no receipt written (a day with no
// sub-account is the one of sub-account 0). One day in two sub-accounts is two records.
TEST_F(CloudServiceTest, APageNamingOneRecordTwiceIsRefusedWhole) {
  const std::string uploadId = "0123456789abcdef0123456789abcdef";
  // The member is the body's list name, which is edata for events and jdata for days and notes.
  // The key must be written as the service forms it: a day's id with its sub-account, as in
  // zqcal_mdays_20240102-0, but the bare id for notes and events.
  struct Case {
    const char* name;
    RecordKind kind;
    const char* path;
    const char* member;
    std::vector<Json> records;
    const char* key;  // the upload id's key, or nullptr: none
  };
  const Json day = {{"sUniqueID", "zqcal_mdays_20240102"}, {"sContent", "Bread"}};
  // Differs from the first day in its text and in naming sub-account 0 outright, so comparing the
  // serialized records would not find the repeat; only the id together with the defaulted
  // sub-account does.
  const Json sameDay = {{"sUniqueID", "zqcal_mdays_20240102"}, {"s_account_id", 0}, {"sContent", "Bread rye"}};
  const Json other = {{"sUniqueID", "zqcal_mdays_20240103"}, {"sContent", "Tea"}};
  const Json note = {{"c_id", "n-1"}, {"content", "Bread"}};
  const Json event = {{"e_cid", "ev-1"}, {"e_contents", "Lunch"}};
  // In the first row another day stands between the two equal ones. The repeat must be found
  // without being adjacent, and the day between, valid by itself, must not be stored either.
  const Case cases[] = {
      {"a day twice", RecordKind::data, "api/data/v1/upload", "jdata", {day, other, sameDay}, nullptr},
      {"a day twice, with its id", RecordKind::data, "api/data/v1/upload", "jdata", {day, sameDay},
       "zqcal_mdays_20240102-0"},
      {"a note twice", RecordKind::note, "api/note/upload", "jdata", {note, note}, nullptr},
      {"a note twice, with its id", RecordKind::note, "api/note/upload", "jdata", {note, note}, "n-1"},
      {"an event twice, with its id", RecordKind::event, "api/event/v1/upload", "edata", {event, event}, "ev-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json body = {{c.member, Json::array()}};
    for (const Json& record : c.records) body[c.member].push_back(record.dump());
    if (c.key != nullptr) body["upload_ids"] = {{c.key, uploadId}};
    const Reply reply = service_->handle(request("POST", c.path, "sid=ann", body.dump()));
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(envelopeOf(reply)["errorid"], 400);
    // Holds after each row because no row stores anything. A clock of 0 means that Ann's account
    // has not had a single write yet.
    EXPECT_EQ(service_->sync().count("ann", c.kind), 0u);
    EXPECT_EQ(service_->sync().clock("ann"), 0);
    if (c.key != nullptr) {
      // Asks with the same key and upload id the refused page carried. A receipt left behind would
      // tell the client that its records had arrived when none were stored.
      const Json asked = post("api/sync/v1/receipts",
                              Json{{"kind", recordKindWord(c.kind)}, {"uploads", {{c.key, uploadId}}}}.dump());
      EXPECT_EQ(asked["vdata"]["list"][0]["stored"], false) << asked.dump();
    }
  }
  Json inTwoSubAccounts = sameDay;
  // The day id stays the same and only the sub-account changes, to 3, which is enough to make it a
  // second record.
  inTwoSubAccounts["s_account_id"] = 3;
  const Json stored = post("api/data/v1/upload", Json{{"jdata", {day.dump(), inTwoSubAccounts.dump()}}}.dump());
  EXPECT_EQ(stored["vdata"]["count"], 2) << stored.dump();
  EXPECT_EQ(service_->sync().count("ann", RecordKind::data), 2u);
}

TEST_F(CloudServiceTest, AnotherAccountsCookieNeverReachesItsRecords) {
  post("api/data/v1/upload", Json{{"jdata", {R"({"sUniqueID":"zqcal_mdays_20240102","sContent":"ann's"})"}}}.dump());
  const Json event = post("api/event/v1/upload", Json{{"edata", {R"({"e_cid":"ev-1","e_contents":"ann's"})"}}}.dump());
  const Json note = post("api/note/upload", Json{{"jdata", {R"({"c_id":"n-1","title":"ann's"})"}}}.dump());
  // The ids the server gave to Ann's event and note. Bob's requests use these exact values, so
  // what keeps him out is the account and not an id he could not know.
  const std::string emid = event["vdata"]["list"][0]["e_mid"];
  const std::string sid = note["vdata"]["list"][0]["s_id"];

  // An index request with no timestamps and no filter, so nothing in the request itself narrows
  // what Bob could see.
  const Json index = post("api/sync/v2/index/data,event,note", "{}", "sid=bob");
  for (const char* kind : {"data", "event", "note"}) EXPECT_EQ(index["vdata"][kind]["count"], 0) << kind;
  EXPECT_EQ(post("api/data/v2/download", R"({"jid":["zqcal_mdays_20240102-0"]})", "sid=bob")["vdata"]["count"], 0);
  EXPECT_EQ(post("api/event/v1/download", Json{{"emid", {emid}}}.dump(), "sid=bob")["vdata"]["count"], 0);
  EXPECT_EQ(post("api/note/download", Json{{"sid", {sid}}, {"history", 1}}.dump(), "sid=bob")["vdata"]["count"], 0);
  // Its reply is not checked; what counts is that Ann's note is unchanged at the end.
  post("api/note/delhistory", Json{{"sid", {sid}}}.dump(), "sid=bob");
  // Bob's upload of the same ids makes his own records; Ann's stay hers.
  post("api/data/v1/upload", Json{{"jdata", {R"({"sUniqueID":"zqcal_mdays_20240102","sContent":"bob's"})"}}}.dump(),
       "sid=bob");
  // This note repeats Ann's client id and also claims her server id, and even so it may only
  // create a note of Bob's.
  post("api/note/upload", Json{{"jdata", {R"({"c_id":"n-1","title":"bob's","s_id":")" + sid + R"("})"}}}.dump(),
       "sid=bob");
  EXPECT_EQ(service_->sync().current("ann", RecordKind::data, "zqcal_mdays_20240102")["sContent"], "ann's");
  EXPECT_EQ(service_->sync().current("ann", RecordKind::note, "n-1")["title"], "ann's");
  // One version means that Bob's upload was not added to the history of Ann's note.
  EXPECT_EQ(service_->sync().versions("ann", RecordKind::note, "n-1").size(), 1u);
  EXPECT_EQ(service_->sync().current("bob", RecordKind::data, "zqcal_mdays_20240102")["sContent"], "bob's");
}

TEST_F(CloudServiceTest, EveryVersionIsKeptUntilTheHistoryIsDeleted) {
  std::int64_t base = 0;  // each upload made from the version before
  for (const char* content : {"first", "second"}) {
    // Uses sub-account 2, so the later requests have to name the sub-account correctly to find
    // this day at all.
    const Json day = {{"sUniqueID", "d1"}, {"s_account_id", 2}, {"sContent", content}, {"nSTime", base}};
    base = post("api/data/v1/upload", Json{{"jdata", {day.dump()}}}.dump())["vdata"]["list"][0]["cd_mdtoken"];
  }
  // The download joins id and sub-account in one key, d1-2, while the history deletion below takes
  // the bare id and the sub-account as separate members. An empty reply becomes an empty array, so
  // the size checks fail plainly and no entry is read that is not there.
  auto versions = [this](const std::string& cookie) {
    const Json reply = post("api/data/v2/download", R"({"jid":["d1-2"],"history":2})", cookie);
    return reply["vdata"]["list"].empty() ? Json::array() : reply["vdata"]["list"][0]["cd_data_full"]["list"];
  };
  ASSERT_EQ(versions("sid=ann").size(), 2u);
  EXPECT_EQ(versions("sid=ann")[0]["sContent"], "first");
  post("api/data/v1/delhistory", R"({"jid":["d1"],"s_account_id":2})", "sid=bob");  // not his
  // Read again through Ann's cookie, since an answer to Bob would not show whether her versions
  // had been touched.
  EXPECT_EQ(versions("sid=ann").size(), 2u);
  EXPECT_EQ(post("api/data/v1/delhistory", R"({"jid":["d1"],"s_account_id":2})")["result"], 1);
  // Deleting the history removes the older versions but not the current one, so the day itself
  // survives.
  ASSERT_EQ(versions("sid=ann").size(), 1u);
  EXPECT_EQ(versions("sid=ann")[0]["sContent"], "second");
}

// A history request naming a server time gets only the version of that time, in the
// reply's usual shape, or no version once it is no longer kept; without the member it
// gets every kept version, as ever.
TEST_F(CloudServiceTest, AHistoryRequestNamingATimeGetsThatVersionOnly) {
  // Both lists end up parallel to the contents: index 0 is the time of "first", 1 of "second" and
  // 2 of "third". The last entry also serves as the base of the next upload.
  std::vector<std::int64_t> dayTimes;
  std::vector<std::int64_t> noteTimes;
  std::string sid;
  for (const char* content : {"first", "second", "third"}) {
    const std::int64_t dayBase = dayTimes.empty() ? 0 : dayTimes.back();
    const Json day = {{"sUniqueID", "d1"}, {"sContent", content}, {"nSTime", dayBase}};
    dayTimes.push_back(post("api/data/v1/upload", Json{{"jdata", {day.dump()}}}.dump())["vdata"]["list"][0]["cd_mdtoken"]);
    const std::int64_t noteBase = noteTimes.empty() ? 0 : noteTimes.back();
    const Json note = {{"c_id", "n1"}, {"content", content}, {"last_time", noteBase}};
    const Json row = post("api/note/upload", Json{{"jdata", {note.dump()}}}.dump())["vdata"]["list"][0];
    noteTimes.push_back(row["last_time"]);
    sid = row["s_id"];
  }
  // The contents of the versions a history reply lists, oldest first.
  const auto listed = [this, &sid](bool isDay, const Json& time) {
    Json body = isDay ? Json{{"jid", {"d1-0"}}, {"history", 2}} : Json{{"sid", {sid}}, {"history", 1}};
    if (!time.is_null()) body["history_time"] = time;
    const Json reply = post(isDay ? "api/data/v2/download" : "api/note/download", body.dump());
    const Json& entries = reply["vdata"]["list"];
    // The record's entry must be there even when no version matches; only its version list may be
    // empty. The next check keeps the indexing below within bounds if this one fails.
    EXPECT_EQ(entries.size(), 1u);
    std::vector<std::string> out;
    if (entries.empty()) return out;
    const Json& versions = isDay ? entries[0]["cd_data_full"]["list"] : entries[0]["data_full"];
    for (const Json& version : versions) out.push_back(version[isDay ? "sContent" : "content"]);
    return out;
  };
  using Contents = std::vector<std::string>;
  for (const bool isDay : {true, false}) {
    SCOPED_TRACE(isDay ? "day" : "note");
    const std::vector<std::int64_t>& times = isDay ? dayTimes : noteTimes;
    EXPECT_EQ(listed(isDay, nullptr), (Contents{"first", "second", "third"}));
    EXPECT_EQ(listed(isDay, times[1]), (Contents{"second"}));
    EXPECT_EQ(listed(isDay, times[0]), (Contents{"first"}));
    // A time 100 past the newest version belongs to none, so the list must be empty. Falling back
    // to the nearest version would give "third" here.
    EXPECT_EQ(listed(isDay, times[2] + 100), Contents{});
  }
}

// What the user reads of a refusal comes in the language the client's "language" header
// names; the error id stays, and other answers are left alone.
TEST_F(CloudServiceTest, RefusalsAreWordedInTheClientsLanguage) {
  ASSERT_TRUE(service_->accounts().addAccount("ann@example.com", "Ann-pw-1234"));
  // The last row has an empty language, for which no header is sent at all; it must read the same
  // as English.
  const struct {
    const char* language;
    const char* unknown;
    const char* wrongPassword;
  } kCases[] = {
      {"zh_CN", "该邮箱未注册", "邮箱或密码错误"},
      {"zh_Hant_TW", "該郵箱未註冊", "郵箱或密碼錯誤"},
      {"ko_KR", "가입되지 않은 이메일입니다", "이메일 또는 비밀번호가 올바르지 않습니다"},
      {"en_US", "no account with this address", "wrong address or password"},
      {"", "no account with this address", "wrong address or password"},
  };
  // Each pass makes one failed sign-in on the same account and no success comes between, so the
  // failures add up over the rows. Changing the number of rows changes how long the sign-in after
  // the loop has to wait.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.language);
    Request unknown = request("GET", "api/email/app/retrievepwd/code?email=nobody@example.com");
    Request wrong = request("POST", "api/email/app/login", "",
                            R"({"username":"ann@example.com","password":"not-it"})");
    // Sets the same header on both requests in one chained assignment.
    if (*c.language != '\0') unknown.headers["language"] = wrong.headers["language"] = c.language;
    const Json first = envelopeOf(service_->handle(unknown));
    EXPECT_EQ(first["errorid"], errorid::kUnknownAddress);
    EXPECT_EQ(first["errordesc"], c.unknown);
    const Json second = envelopeOf(service_->handle(wrong));
    EXPECT_EQ(second["errorid"], errorid::kWrongPassword);
    EXPECT_EQ(second["errordesc"], c.wrongPassword);
  }
  now_ += 1;  // five wrong passwords in a row: the next try waits a second
  Request good = request("POST", "api/email/app/login", "", R"({"username":"ann@example.com","password":"Ann-pw-1234"})");
  good.headers["language"] = "zh_CN";
  EXPECT_EQ(envelopeOf(service_->handle(good))["result"], 1);
}

TEST_F(CloudServiceTest, RegistrationSignInAndSignOutWithHashedPasswordsAndMailedCodes) {
  test::TempHome home;
  // A real file and not the fixture's store, because the end of the test reads what was written to
  // disk.
  const std::string path = (home.home() / "service.db").string();
  std::string error;
  auto store = ServiceStore::open(path, error);
  ASSERT_TRUE(store) << error;
  std::vector<std::string> codes;
  AccountProtocol::Options options;
  options.cost = PasswordHash::Cost::minimal;
  // Collects the codes in the order they are mailed. The lambda holds the list by reference, so
  // the list is declared before the service and outlives it.
  options.mailCode = [&codes](const std::string&, const std::string&, const std::string& code) {
    codes.push_back(code);
  };
  CloudService service(*store, std::move(options));
  // Stands in front of the fixture's helper of the same name, so that the requests in this test
  // reach the local service and its empty set of accounts.
  auto call = [&service](const std::string& method, const std::string& path, const std::string& body,
                         const std::string& cookie = "") {
    return envelopeOf(service.handle(request(method, path, cookie, body)));
  };
  const std::string password = "Very-secret-pw-7";

  ASSERT_EQ(call("GET", "api/email/app/register/code?email=neo@example.com", "")["result"], 1);
  ASSERT_EQ(codes.size(), 1u);
  ASSERT_EQ(codes[0].size(), 6u);
  // The code is random and could happen to be 000000; picking the other value then keeps the wrong
  // code wrong on each run.
  const std::string wrong = codes[0] == "000000" ? "111111" : "000000";
  // Left open on purpose in the middle of the password's string. Each use appends the closing
  // quote, the code and the final brace, which lets one prefix serve the wrong, the right and the
  // reused code.
  const std::string registration = R"({"email":"neo@example.com","nickname":"Neo","password":")" + password;
  EXPECT_EQ(call("POST", "api/email/app/register", registration + R"(","verifycode":")" + wrong + "\"}")["errorid"],
            errorid::kWrongCode);
  // The same code still works after the wrong attempt above, so a single failed try does not use
  // it up.
  EXPECT_EQ(call("POST", "api/email/app/register", registration + R"(","verifycode":")" + codes[0] + "\"}")["result"],
            1);
  // A code is good once; the address is taken now.
  EXPECT_EQ(call("POST", "api/email/app/register", registration + R"(","verifycode":")" + codes[0] + "\"}")["errorid"],
            errorid::kRegistered);
  EXPECT_EQ(call("GET", "api/email/app/register/code?email=neo@example.com", "")["errorid"], errorid::kRegistered);

  EXPECT_EQ(call("POST", "api/email/app/login", R"({"username":"neo@example.com","password":"nope"})")["errorid"],
            errorid::kWrongPassword);
  const std::string signIn = R"({"username":"neo@example.com","password":")" + password + "\"}";
  // Turns the base64 value of a sign-in reply into the cookie text for later requests, and frees
  // the decoder's buffer once it is copied.
  auto cookieOf = [](const Json& reply) {
    gsize size = 0;
    guchar* raw = g_base64_decode(reply["vdata"]["cookie"].get<std::string>().c_str(), &size);
    std::string cookie(reinterpret_cast<char*>(raw), size);
    g_free(raw);
    return cookie;
  };
  const Json first = call("POST", "api/email/app/login", signIn);
  ASSERT_EQ(first["result"], 1);
  EXPECT_EQ(first["vdata"]["u_nickname"], "Neo");
  const std::string cookie = cookieOf(first);
  // A second sign-in with the same password stands for another device. It gets a session of its
  // own and does not replace the first.
  const std::string other = cookieOf(call("POST", "api/email/app/login", signIn));
  EXPECT_EQ(cookie.size(), 4u + 32u);  // "sid=" and 128 random bits in hex
  EXPECT_NE(cookie, other);
  // The cookie from the sign-in must lead back to the same account id that the sign-in reported.
  EXPECT_EQ(call("GET", "api/user/info", "", cookie)["vdata"]["info"]["u_mid"], first["vdata"]["u_mid"]);
  EXPECT_EQ(call("GET", "api/users/account/logout", "", cookie)["result"], 1);
  EXPECT_EQ(call("GET", "api/user/info", "", cookie)["errorid"], errorid::kTokenInvalid);
  EXPECT_EQ(call("GET", "api/user/info", "", other)["result"], 1);  // the other device stays signed in

  // The reset needs its own code; the old password stops working.
  ASSERT_EQ(call("GET", "api/email/app/retrievepwd/code?email=neo@example.com", "")["result"], 1);
  // Two codes in all: one for the registration and one for this reset. The count also shows that
  // the refused code request for the taken address mailed nothing, and it makes index 1 valid
  // below.
  ASSERT_EQ(codes.size(), 2u);
  EXPECT_EQ(call("POST", "api/email/app/retrievepwd",
                 R"({"username":"neo@example.com","newpassword":"New-pw-8","newpassword2":"New-pw-8","verifycode":")" +
                     codes[1] + "\"}")["result"],
            1);
  // The very sign-in text that worked twice before the reset must now fail, while the new password
  // works.
  EXPECT_EQ(call("POST", "api/email/app/login", signIn)["errorid"], errorid::kWrongPassword);
  EXPECT_EQ(call("POST", "api/email/app/login", R"({"username":"neo@example.com","password":"New-pw-8"})")["result"],
            1);

  // Closes the database before its files are read, so no call may go to the service from here on.
  store.reset();
  // Looks at the database and at its write-ahead log, where recent writes can still be. The log
  // may be gone after the close; a file that does not open reads as empty and holds no password.
  for (const char* suffix : {"", "-wal"}) {
    std::ifstream in(path + suffix, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Both the first password and its replacement passed through the service, so neither may
    // appear as plain bytes.
    EXPECT_EQ(bytes.find(password), std::string::npos) << suffix;
    EXPECT_EQ(bytes.find("New-pw-8"), std::string::npos) << suffix;
  }
}

}  // namespace
}  // namespace moravin::service
