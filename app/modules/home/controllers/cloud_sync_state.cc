/*
 * Turns sync, socket and network events into the button's state and emits changed_ so that its
 * image and enabled state can be read anew. onSyncComplete ends the running state, then asks
 * bannerOf for a text. An unset question in the port counts as no, and an unset action is skipped.
 */
#include "modules/home/controllers/cloud_sync_state.h"

#include <fmt/printf.h>

#include "res/language/count_key.h"

namespace moravin {

namespace {

bool ask(const std::function<bool()>& fn) { return fn && fn(); }

}  // namespace

CloudSyncState::CloudSyncState(Port port)
    : port_(std::move(port)), wsConnected_(ask(port_.wsConnected)), online_(ask(port_.online)) {}

std::string CloudSyncState::image() const {
  if (!(online_ && wsConnected_)) return "iconvCloudq";
  return isSyncing_ ? "iconvCloudBorder" : "iconvCloud";
}

void CloudSyncState::onSyncStart() {
  if (isSyncing_) return;
  isSyncing_ = true;
  changed_.emit();
}

void CloudSyncState::onSyncComplete(const Result& result) {
  if (isSyncing_) {
    isSyncing_ = false;
    changed_.emit();
  }
  if (auto banner = bannerOf(result); banner && port_.banner) port_.banner(banner->first, banner->second);
  // Set after bannerOf has read it: a first outdated failure without a tip still gives a banner, a
  // second in a row gives none, and any other end clears the flag.
  outdatedTold_ = !result.success && result.outdated;
}

std::optional<std::pair<bool, std::string>> CloudSyncState::bannerOf(const Result& result) const {
  const bool outdated = !result.success && result.outdated;
  if (!result.showTip && !(outdated && !outdatedTold_)) return std::nullopt;
  const auto text = [this](const std::string& key) { return port_.translate ? port_.translate(key) : key; };
  if (!result.success) {
    return std::pair{false, text(result.refused ? "serviceNotOwn" : result.outdated ? "serviceOutdated" : "syncFailed")};
  }
  // Missing counts are 0. The template takes the upload count first, then the download count.
  const int down = result.lastDownloadCount.value_or(0);
  const int up = result.lastUploadCount.value_or(0);
  if (down + up < 1) return std::pair{true, text("syncSuccessEmpty")};
  // The translated template is checked by fmt, never handed to C printf.
  std::string filled;
  try {
    filled = fmt::sprintf(text(countKey("syncSuccess", {up, down})), up, down);
  } catch (const fmt::format_error&) {
    filled = text(countKey("syncSuccess", {up, down}));  // a broken translation: shown unfilled, never as "up to date"
  }
  return std::pair{true, filled};
}

void CloudSyncState::onWsConnect(bool connected) {
  if (connected == wsConnected_) return;
  wsConnected_ = connected;
  changed_.emit();
}

void CloudSyncState::onConnectivity(bool online) {
  online_ = online;
  // Without an account there is nothing to sync with.
  if (online_ && ask(port_.signedIn)) {
    // One bit per kind: unsent day items and notes give 1 | 4 = 5.
    int kinds = 0;
    if (ask(port_.unsyncedData)) kinds |= kData;
    if (ask(port_.unsyncedEvents)) kinds |= kEvent;
    if (ask(port_.unsyncedNotes)) kinds |= kNote;
    if (kinds != 0 && port_.needSync) port_.needSync(kinds, true);
  }
  changed_.emit();
}

}  // namespace moravin
