// Method channels between application code and plug-ins: delivery on a later
// main-loop turn, exactly one answer per call, handler user data released.
#include "embedder/method_channel.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "support/main_loop.h"

namespace {

using embedder::MethodCall;
using embedder::MethodChannel;
using embedder::MethodResponse;
using embedder::Messenger;
using embedder::Value;

std::optional<MethodResponse> sendAndWait(Messenger& m, const std::string& channel, const std::string& method,
                                          Value args = {}) {
  std::optional<MethodResponse> got;
  m.send(channel, method, std::move(args), [&](const MethodResponse& r) { got = r; });
  EXPECT_FALSE(got.has_value()) << "delivery must not happen inside send()";
  (void)moravin::test::pumpUntil([&] { return got.has_value(); });  // the caller checks `got`
  return got;
}

TEST(MethodChannel, RoutesCallsAndAnswers) {
  Messenger m;
  auto channel = MethodChannel::create(m, "echo");
  channel->setHandler([](MethodCall& call) {
    if (call.name() == "echo") {
      call.respond(MethodResponse::success(call.args()["text"]));
    } else if (call.name() == "fail") {
      call.respond(MethodResponse::error("bad", "it failed"));
    }
    // any other method: no answer -> not implemented when the call goes away
  });

  auto ok = sendAndWait(m, "echo", "echo", Value::Map{{"text", "hi"}});
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->kind(), MethodResponse::Kind::success);
  EXPECT_EQ(ok->result().asString(), "hi");

  auto err = sendAndWait(m, "echo", "fail");
  ASSERT_TRUE(err);
  EXPECT_EQ(err->kind(), MethodResponse::Kind::error);
  EXPECT_EQ(err->errorCode(), "bad");

  auto none = sendAndWait(m, "echo", "unknown");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->kind(), MethodResponse::Kind::notImplemented);

  auto nobody = sendAndWait(m, "no-such-channel", "x");
  ASSERT_TRUE(nobody);
  EXPECT_EQ(nobody->kind(), MethodResponse::Kind::notImplemented);
}

// A handler may answer after it has returned: the caller waits for the deferred
// answer, gets only the first one, and gets not implemented when the responder is
// dropped unanswered.
TEST(MethodChannel, DeferredAnswersArriveOnceOrAsNotImplemented) {
  Messenger m;
  auto channel = MethodChannel::create(m, "later");
  std::vector<embedder::MethodResponder> waiting;
  channel->setHandler([&](MethodCall& call) {
    waiting.push_back(call.defer());
    EXPECT_FALSE(call.respond(MethodResponse::success(0))) << "a deferred call answers through its responder";
  });

  std::optional<MethodResponse> got;
  int answers = 0;
  m.send("later", "slow", {}, [&](const MethodResponse& r) {
    got = r;
    ++answers;
  });
  ASSERT_TRUE(moravin::test::pumpUntil([&] { return !waiting.empty(); }));
  ASSERT_EQ(waiting.size(), 1u);
  EXPECT_FALSE(got.has_value()) << "no answer before the responder answers";
  const embedder::MethodResponder copy = waiting[0];
  EXPECT_TRUE(copy.respond(MethodResponse::success(7)));
  EXPECT_FALSE(waiting[0].respond(MethodResponse::success(8)));
  waiting.clear();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->result().asInt(), 7);
  EXPECT_EQ(answers, 1);

  got.reset();
  m.send("later", "dropped", {}, [&](const MethodResponse& r) { got = r; });
  ASSERT_TRUE(moravin::test::pumpUntil([&] { return !waiting.empty(); }));
  ASSERT_EQ(waiting.size(), 1u);
  EXPECT_FALSE(got.has_value());
  waiting.clear();  // the last copy of an unanswered responder goes
  ASSERT_TRUE(got);
  EXPECT_EQ(got->kind(), MethodResponse::Kind::notImplemented);
}

TEST(MethodChannel, ReleasesUserDataWhenReplacedOrDestroyed) {
  int released = 0;
  auto destroy = [](gpointer p) { ++*static_cast<int*>(p); };
  auto handler = [](MethodChannel*, MethodCall* call, gpointer) { call->respond(MethodResponse::success(1)); };
  {
    Messenger m;
    auto channel = MethodChannel::create(m, "c");
    channel->setMethodCallHandler(handler, &released, destroy);
    channel->setMethodCallHandler(handler, &released, destroy);  // replaces: first user data released
    EXPECT_EQ(released, 1);
    auto r = sendAndWait(m, "c", "x");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->result().asInt(), 1);
    channel.reset();  // the messenger still holds the channel while a handler is set
    EXPECT_EQ(released, 1);
  }
  EXPECT_EQ(released, 2);
}

TEST(Value, TypedReadsFallBackOnOtherTypes) {
  Value v = Value::Map{{"n", 3}, {"s", "x"}, {"d", 2.5}};
  EXPECT_EQ(v["n"].asInt(), 3);
  EXPECT_DOUBLE_EQ(v["n"].asDouble(), 3.0);
  EXPECT_EQ(v["s"].asInt(7), 7);
  EXPECT_EQ(v["missing"].asString("none"), "none");
  EXPECT_TRUE(v["missing"].isNull());
  EXPECT_TRUE(Value(5).asList().empty());
}

}  // namespace
