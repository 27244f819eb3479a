// An upload the service stored, its answer lost, is settled by its receipt however busy
// the account was meanwhile: another device of the account ("sid=ann-phone") uploaded
// the record 1,001 times with ids of its own, or asked 1,001 times about ids of the record
// the service never saw. Then the line is edited again here: it stands once, as last
// typed, here and on the service, and the other device's change beside it.
#include <gtest/gtest.h>

#include <string>

#include "sync_engine_fixture.h"

namespace moravin {
namespace {

using Json = nlohmann::ordered_json;

class KeptReceiptTest : public test::SyncEngineFixture {
 protected:
  // A request of the other device, handled by the service as it comes.
  Json asPhone(const std::string& path, const Json& body) {
    test::FakeRequest r;
    r.method = "POST";
    r.path = path;
    r.rawPath = path;
    r.headers["cookie"] = "sid=ann-phone";
    r.body = body.dump();
    return Json::parse(peer_->handle(r).body, nullptr, false);
  }
  static int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
  }
};

TEST_F(KeptReceiptTest, AStoredUploadIsSettledAfterAThousandUploadsOrQuestionsElsewhere) {
  peer_->addAccount("sid=ann-phone", "ann");
  const auto line = [](int n, int tsp, const std::string& text) {
    return "[id:040100000000" + std::to_string(n) + "][tsp:" + std::to_string(tsp) + "]" + text;
  };
  const std::string milk = line(2, 100, "Milk");
  const std::string first = line(1, 100, "Bread") + "\n" + milk + "\n" + line(3, 100, "Eggs");
  const std::string sent = line(1, 110, "Bread rye") + "\n" + milk + "\n" + line(3, 100, "Eggs");
  const std::string sliced = line(1, 120, "Bread rye sliced") + "\n" + milk + "\n" + line(3, 100, "Eggs");
  const auto phoneText = [&](int n) {
    return line(1, 110, "Bread rye") + "\n" + milk + "\n" + line(3, 130, "Eggs " + std::to_string(n));
  };
  constexpr int kTimes = 1001;

  struct Kind {
    const char* name;
    ESyncType kind;
    const char* word;  // a receipt question's "kind"
    const char* uploadPath;
    const char* content;  // the wire member of the text
  };
  const Kind kinds[] = {{"day", ESyncType::data, "data", "api/data/v1/upload", "sContent"},
                        {"note", ESyncType::note, "note", "api/note/upload", "content"}};
  int round = 0;
  for (const Kind& k : kinds) {
    for (const bool uploads : {true, false}) {
      SCOPED_TRACE(std::string(k.name) + (uploads ? ": uploaded elsewhere" : ": asked about elsewhere"));
      const bool isDay = k.kind == ESyncType::data;
      const std::string key = isDay ? dayId(40 + ++round) : "note_kept_" + std::to_string(++round);
      const std::string wire = isDay ? key + "-0" : key;
      const auto server = [&] { return isDay ? serverContent(key) : serverNoteContent(key); };
      const auto local = [&] {
        return isDay ? day(key)->it_content.value_or("") : note(key)->nt_content.value_or("");
      };
      const auto edit = [&](const std::string& content) {
        if (isDay) {
          auto next = std::make_shared<ItemTable>(*day(key));
          next->it_content = content;
          next->it_mtime = true;
          ASSERT_TRUE(items_->updateAndSaveItem(next));
        } else {
          auto next = std::make_shared<NoteTable>(*note(key));
          next->nt_content = content;
          next->nt_mtime = true;
          ASSERT_TRUE(noteService_->updateAndSaveNote(next));
        }
      };
      if (isDay) {
        serverDay(key, first);
      } else {
        serverNote(key, first);
      }
      ASSERT_EQ(runSync(k.kind).error, ESyncError::success);

      edit(sent);
      test::Fault drop;
      drop.drop = true;
      drop.applyBeforeDrop = true;
      cloud_.fault(k.uploadPath, drop, 1);
      ASSERT_EQ(runSync(k.kind).error, ESyncError::serverError);
      ASSERT_EQ(server(), sent);

      for (int n = 0; n < kTimes; ++n) {
        const std::string id = "phone-" + std::to_string(1'000'000'000'000 + round * 10'000 + n);
        if (uploads) {
          // Made from the version the service holds, so nothing is merged.
          Json record = isDay ? peer_->dayItem("ann", key) : peer_->note("ann", key);
          record[k.content] = UrlGlobal::encodeUrl(phoneText(n));
          const Json reply = asPhone(k.uploadPath, {{"jdata", {record.dump()}}, {"upload_ids", {{wire, id}}}});
          ASSERT_EQ(reply.value("result", 0), 1) << reply.dump();
        } else {
          const Json reply = asPhone("api/sync/v1/receipts", {{"kind", k.word}, {"uploads", {{wire, id}}}});
          ASSERT_EQ(reply.value("result", 0), 1) << reply.dump();
        }
      }
      const std::string theirs = uploads ? phoneText(kTimes - 1) : sent;
      ASSERT_EQ(server(), theirs);

      edit(sliced);
      ASSERT_EQ(runSync(k.kind).error, ESyncError::success);

      const std::string mine = local();
      EXPECT_EQ(server(), mine);
      EXPECT_EQ(count(mine, "Bread"), 1) << mine;
      EXPECT_EQ(count(mine, "Bread rye sliced"), 1) << mine;
      EXPECT_EQ(count(mine, "Milk"), 1) << mine;
      EXPECT_EQ(count(mine, "Eggs"), 1) << mine;
      if (uploads) EXPECT_EQ(count(mine, "Eggs " + std::to_string(kTimes - 1)), 1) << mine;
    }
  }
}

}  // namespace
}  // namespace moravin
