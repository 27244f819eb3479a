// Reading pushed frames and the events they fire, without a socket.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/ws/ws_message.h"
#include "services/ws/ws_service.h"
#include "services/ws/ws_sync_resp.h"

namespace moravin {
namespace {

using nlohmann::json;

// "state:data" of each event, data as compact JSON; "!" + error when one was set.
std::vector<std::string> fired(const std::string& frame, const std::string* relayCid = nullptr) {
  // Shared by reading and firing: a refused frame gives a single "unreadable" entry, while an
  // error during firing is added after the events that came before it.
  std::string error;
  // json::parse throws on malformed text, so this helper takes valid JSON only; refusals of raw
  // text are tested through fromText.
  const auto message = WsMessage::fromJson(json::parse(frame), &error);
  if (!message) return {"unreadable: " + error};
  std::vector<std::string> out;
  for (const WsEvent& e : WsService::procData(*message, relayCid, &error)) {
    // Data is dumped as JSON, so a timestamp shows bare, a text in quotes and absent data as null,
    // as in "relogin:null".
    out.push_back(std::string(wsEventStateName(e.state)) + ":" + e.data.dump() + (e.cid.empty() ? "" : "@" + e.cid));
  }
  if (!error.empty()) out.push_back("!" + error);
  return out;
}

TEST(WsMessageTest, FramesFireTheirEventsInOrder) {
  const std::string cid = "dev_1_abc";
  struct Case {
    const char* name;
    std::string frame;
    bool relay;
    std::vector<std::string> expected;
  };
  // The order of events comes from the code, not the frame: json sorts its keys, which would put
  // config first. The sorting also explains why "code" precedes "type" in the login data. A bad
  // number keeps what fired before it, so "12x" for event leaves sync:1 but stops note, whereas a
  // member of the wrong kind refuses the whole frame.
  const std::vector<Case> cases = {
      {"sync then note", R"({"type":"x","note":"9","sync":"12"})", false, {"sync:12", "note:9"}},
      {"all five in their order", R"({"config":"5","subs":"4","note":"3","event":"2","sync":"1"})", false,
       {"sync:1", "event:2", "note:3", "subs:4", "config:5"}},
      {"ext after the outer message", R"({"sync":"1","ext":[{"event":"2"},{"note":"3","ext":[{"subs":"4"}]}]})",
       false, {"sync:1", "event:2", "note:3", "subs:4"}},
      {"an empty text fires nothing", R"({"sync":"","event":"7"})", false, {"event:7"}},
      {"groupinfo skips timestamps", R"({"type":"groupinfo","data":"x","sync":"5"})", false, {"groupinfo:\"x\""}},
      {"relogin", R"({"type":"relogin"})", false, {"relogin:null"}},
      {"not a number stops the frame", R"({"sync":"1","event":"12x","note":"3"})", false,
       {"sync:1", "!\"event\" is not a decimal integer"}},
      {"a text member of another kind", R"({"sync":12})", false, {"unreadable: \"sync\" is not a text"}},
      {"login outside a relay is dropped", R"({"type":"login","data":{"type":"google","code":"c"}})", false, {}},
      {"login on the relay carries its key", R"({"type":"login","data":{"type":"google","code":"c"}})", true,
       {"login:{\"code\":\"c\",\"type\":\"google\"}@dev_1_abc"}},
      {"loginready on the relay", R"({"type":"loginready","data":"dev_1_abc"})", true,
       {"loginready:\"dev_1_abc\"@dev_1_abc"}},
      {"loginunavailable on the relay", R"({"type":"loginunavailable","data":"dev_1_abc"})", true,
       {"loginunavailable:\"dev_1_abc\"@dev_1_abc"}},
      {"loginunavailable outside a relay is dropped", R"({"type":"loginunavailable","data":"x"})", false, {}},
  };
  for (const Case& c : cases) {
    // A null key stands for the notification socket, a set one for the sign-in relay.
    EXPECT_EQ(fired(c.frame, c.relay ? &cid : nullptr), c.expected) << c.name;
  }
}

TEST(WsMessageTest, ExtNestingIsBounded) {
  // One level more than kept: the innermost timestamp is dropped and counted.
  json frame = {{"sync", "1"}};
  // Each pass wraps the frame so far in one more "ext", so the timestamp ends up kMaxDepth levels
  // below the outer message.
  for (int i = 0; i < WsMessage::kMaxDepth; ++i) frame = {{"ext", json::array({frame})}};
  int dropped = 0;
  const auto message = WsMessage::fromJson(frame, nullptr, &dropped);
  ASSERT_TRUE(message);
  EXPECT_EQ(dropped, 1);
  std::string error;
  // Too much nesting is no error for the reader: the message is still returned, but with nothing
  // left in it to fire.
  EXPECT_TRUE(WsService::procData(*message, nullptr, &error).empty());

  json kept = {{"sync", "1"}};
  // One wrap fewer keeps the timestamp and fires its event, which pins the bound from both sides.
  for (int i = 0; i < WsMessage::kMaxDepth - 1; ++i) kept = {{"ext", json::array({kept})}};
  dropped = 0;
  const auto whole = WsMessage::fromJson(kept, nullptr, &dropped);
  ASSERT_TRUE(whole);
  EXPECT_EQ(dropped, 0);
  EXPECT_EQ(WsService::procData(*whole, nullptr, &error).size(), 1u);
}

TEST(WsMessageTest, FramesNestedTooDeeplyAreRefusedBeforeParsing) {
  // A hostile frame: 20000 levels of "data" (40 KB). Refused whole, never read.
  const auto nested = [](int depth) {
    return R"({"type":"groupinfo","data":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
  };
  std::string error;
  EXPECT_FALSE(WsMessage::fromText(nested(20000), &error));
  // The exact text shows that the depth check refused the frame, not the JSON parser.
  EXPECT_EQ(error, "the frame is nested too deeply");
  // Up to the bound a frame reads as before (the outer object is one level).
  const auto kept = WsMessage::fromText(nested(WsMessage::kMaxFrameDepth - 1), &error);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->type, "groupinfo");
  // One bracket more: kMaxFrameDepth arrays plus the outer object exceed the bound by one level.
  EXPECT_FALSE(WsMessage::fromText(nested(WsMessage::kMaxFrameDepth), &error));
  // Brackets inside texts are not nesting.
  EXPECT_TRUE(WsMessage::fromText(R"({"type":"groupinfo","data":")" + std::string(20000, '[') + "\"}", &error));
  EXPECT_FALSE(WsMessage::fromText("{not json", &error));
  // The same variable held the depth message before, so this also shows that a new failure
  // replaces the old text.
  EXPECT_EQ(error, "not JSON");
}

TEST(WsMessageTest, TimestampAnswerKeepsItsKeyOrder) {
  WsSyncResp resp;
  // Five different values, so two swapped members would show in the text.
  resp.data = {1, 2, 3, 4, 5};
  // Compared as text because parsing the answer into json would sort the keys and hide a wrong
  // order.
  EXPECT_EQ(resp.toText(),
            R"({"command":"cdataresponse","data":{"sync":1,"event":2,"note":3,"subs":4,"config":5}})");
}

}  // namespace
}  // namespace moravin
