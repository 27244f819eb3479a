// The get-code button's states without a display: ready -> (press) waiting for the
// caller's answer -> yes: counting 60 seconds down -> ready. A press while waiting or
// counting does nothing, and an answer that arrives when nothing waits for it (a second
// yes, or one after the field is gone) starts nothing. The one-second tick is injected.
// UI thread.
#pragma once

#include <functional>
#include <memory>

namespace moravin {

class VerifyCodeCountdown final {
 public:
  static constexpr int kSeconds = 60;
  enum class State { ready, waiting, counting };
  // Calls `answer(bool sent)` once a code was sent (true) or not (false).
  using GetCode = std::function<void(std::function<void(bool)> answer)>;
  // Starts calling `tick` every second; the returned function stops it.
  using StartTicker = std::function<std::function<void()>(std::function<void()> tick)>;

  VerifyCodeCountdown(GetCode getCode, StartTicker startTicker);
  ~VerifyCodeCountdown();
  VerifyCodeCountdown(const VerifyCodeCountdown&) = delete;
  VerifyCodeCountdown& operator=(const VerifyCodeCountdown&) = delete;

  void press();
  [[nodiscard]] State state() const { return state_; }
  [[nodiscard]] int secondsLeft() const { return seconds_; }
  [[nodiscard]] bool enabled() const { return state_ != State::counting; }
  // After every change of state or seconds.
  std::function<void()> onChanged;

 private:
  void answer(bool sent);
  void tick();

  GetCode getCode_;
  StartTicker startTicker_;
  std::function<void()> stopTicker_;
  State state_ = State::ready;
  int seconds_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace moravin
