/*
 * Keeps two hooks in static storage, stored before start runs so that it may already trigger them;
 * empty ones are skipped.
 */
#include "init/app_init.h"

namespace moravin {

void AppInit::run(Hook onAgreed, MainReadyHook onMainReady, std::function<void()> start) {
  onAgreed_ = std::move(onAgreed);
  onMainReady_ = std::move(onMainReady);
  if (start) start();
}

void AppInit::onAgreed() {
  if (onAgreed_) onAgreed_();
}

void AppInit::onMainReady(void* mainContext) {
  if (onMainReady_) onMainReady_(mainContext);
}

}  // namespace moravin
