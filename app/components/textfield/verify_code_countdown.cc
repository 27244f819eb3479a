/*
 * Moves between three states: press() asks for a code, answer() either returns to ready or starts
 * the ticker, and tick() counts down to ready again.
 */
#include "components/textfield/verify_code_countdown.h"

#include <utility>

namespace moravin {

VerifyCodeCountdown::VerifyCodeCountdown(GetCode getCode, StartTicker startTicker)
    : getCode_(std::move(getCode)), startTicker_(std::move(startTicker)) {}

VerifyCodeCountdown::~VerifyCodeCountdown() {
  *alive_ = false;
  if (stopTicker_) stopTicker_();
}

void VerifyCodeCountdown::press() {
  if (state_ != State::ready || !getCode_) return;
  // Set before getCode_ runs, because it may answer at once and answer() drops whatever arrives
  // outside waiting.
  state_ = State::waiting;
  if (onChanged) onChanged();
  std::weak_ptr<bool> alive = alive_;
  getCode_([this, alive](bool sent) {
    if (auto a = alive.lock(); a && *a) answer(sent);
  });
}

void VerifyCodeCountdown::answer(bool sent) {
  if (state_ != State::waiting) return;  // a late or second answer
  if (!sent) {
    state_ = State::ready;
  } else {
    state_ = State::counting;
    seconds_ = kSeconds;
    if (startTicker_) stopTicker_ = startTicker_([this] { tick(); });
  }
  if (onChanged) onChanged();
}

void VerifyCodeCountdown::tick() {
  if (state_ != State::counting) return;
  --seconds_;
  if (seconds_ <= 0) {
    seconds_ = 0;
    state_ = State::ready;
    // The member is emptied before the call, so the destructor does not stop this ticker again.
    if (stopTicker_) std::exchange(stopTicker_, nullptr)();
  }
  if (onChanged) onChanged();
}

}  // namespace moravin
