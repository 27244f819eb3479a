/*
 * Turns choices on the cell settings page into writes on the calendar settings service, whose
 * update signal then brings the rebuild. Playback, upload and the account check go through three
 * replaceable functions in `deps_`, and an empty one is tolerated: no playback means no tone is
 * stored, and no account check means no upload. The flag `pending_` folds several signals into one
 * rebuild.
 */
#include "modules/mine/controllers/cell_setting_controller.h"

#include "framework/registry.h"
#include "res/language/language_service.h"
#include "services/auth/auth_service.h"
#include "services/calendar/calendar_config_service.h"
#include "services/sync/sync_config_service.h"
#include "utils/audio_util/audio_util.h"
#include "utils/audio_util/e_tone_sound.h"

namespace moravin {

// The services are looked up at each call rather than captured, so one that is not registered
// makes the upload do nothing and the account count as signed out.
CellSettingController::Deps CellSettingController::programDeps() {
  Deps d;
  d.play = [](std::string_view file) { return AudioUtil::playAssetSource(file); };
  d.uploadAutoDelay = [](const std::string& value) {
    if (auto* sync = Registry::instance().find<SyncConfigService>()) sync->uploadConfig(value);
  };
  d.signedIn = [] {
    auto* auth = Registry::instance().find<AuthService>();
    return auth && auth->isSignedIn();
  };
  return d;
}

CellSettingController::CellSettingController(CalendarConfigService& config, Deps deps)
    : config_(config), deps_(std::move(deps)) {}

void CellSettingController::onInit() {
  lifetime().add(config_.signalUpdate().connect([this] {
    if (pending_) return;
    pending_ = true;
    lifetime().idle([this] {
      // Cleared before update(), so a setting changed during the rebuild can queue another one.
      pending_ = false;
      update();
    });
  }));
}

std::vector<std::string> CellSettingController::toneItems() const {
  std::vector<std::string> out;
  for (const EToneSound& t : EToneSound::values()) out.push_back(LanguageService::tr(std::string(t.nameKey)));
  return out;
}

std::string CellSettingController::toneName() const {
  const auto tone = EToneSound::getByFile(config_.cellCompleteToneSound()).value_or(EToneSound::ding);
  return LanguageService::tr(std::string(tone.nameKey));
}

void CellSettingController::chooseTone(int index) {
  // The index is matched against the tone's value, so the menu order of toneItems() must agree
  // with those values.
  const auto tone = EToneSound::getByValue(index);
  if (!tone) return;
  // The choice is kept only when its sound could start.
  if (!deps_.play || !deps_.play(tone->file)) return;
  config_.cellCompleteToneSound(std::string(tone->file));
}

void CellSettingController::chooseTextColor(std::optional<Color> color) { config_.cellTextColor(color); }

void CellSettingController::setAutoDelay(bool on) {
  config_.cellTaskAutoDelay(on);
  // Signed out there is no account to upload for, and the service's "not signed in"
  // answer would send a local user to the sign-in page.
  if (deps_.signedIn && deps_.signedIn() && deps_.uploadAutoDelay) deps_.uploadAutoDelay(on ? "true" : "false");
}

}  // namespace moravin
