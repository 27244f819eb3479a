#include "components/textfield/verify_code_countdown.h"

#include <gtest/gtest.h>

namespace moravin {
namespace {

// A hand-driven second ticker and a caller whose answers the test gives.
struct Harness {
  std::vector<std::function<void(bool)>> pending;
  std::function<void()> tick;
  int tickers = 0, stops = 0, calls = 0;
  std::unique_ptr<VerifyCodeCountdown> field = std::make_unique<VerifyCodeCountdown>(
      [this](std::function<void(bool)> answer) {
        ++calls;
        pending.push_back(std::move(answer));
      },
      [this](std::function<void()> t) {
        ++tickers;
        tick = std::move(t);
        return std::function<void()>([this] { ++stops; });
      });
};

TEST(VerifyCodeCountdown, NoLeavesItReadyYesCountsSixtyDown) {
  Harness h;
  h.field->press();
  EXPECT_EQ(h.field->state(), VerifyCodeCountdown::State::waiting);
  h.pending.at(0)(false);
  EXPECT_EQ(h.field->state(), VerifyCodeCountdown::State::ready);
  EXPECT_EQ(h.tickers, 0);

  h.field->press();
  h.pending.at(1)(true);
  EXPECT_EQ(h.field->state(), VerifyCodeCountdown::State::counting);
  EXPECT_EQ(h.field->secondsLeft(), 60);
  EXPECT_FALSE(h.field->enabled());
  for (int i = 0; i < 59; ++i) h.tick();
  EXPECT_EQ(h.field->secondsLeft(), 1);
  EXPECT_FALSE(h.field->enabled());
  h.tick();  // the 60th tick
  EXPECT_EQ(h.field->state(), VerifyCodeCountdown::State::ready);
  EXPECT_TRUE(h.field->enabled());
  EXPECT_EQ(h.stops, 1);
}

TEST(VerifyCodeCountdown, DoublePressAndSecondYesStartOneCountdown) {
  Harness h;
  h.field->press();
  h.field->press();  // still waiting: no second request
  EXPECT_EQ(h.calls, 1);
  h.pending.at(0)(true);
  h.pending.at(0)(true);  // a second yes
  EXPECT_EQ(h.tickers, 1);
  h.tick();
  EXPECT_EQ(h.field->secondsLeft(), 59);
  h.field->press();  // counting: nothing
  EXPECT_EQ(h.calls, 1);
}

TEST(VerifyCodeCountdown, FieldGoneMidCountOrWhileWaiting) {
  Harness h;
  h.field->press();
  h.pending.at(0)(true);
  h.field.reset();  // the countdown stops with the field
  EXPECT_EQ(h.stops, 1);

  Harness w;
  w.field->press();
  auto answer = w.pending.at(0);
  w.field.reset();
  answer(true);  // arrives after the field is gone: nothing runs
  EXPECT_EQ(w.tickers, 0);
}

}  // namespace
}  // namespace moravin
