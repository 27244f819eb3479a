// The cell settings page's rules: the tone menu, what a tone or colour choice writes and
// the automatic delay with its upload. The page rebuilds once per main-loop turn after the
// settings service notifies. Playback and upload are injected so tests can fake them. No
// GTK. UI thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/controller.h"
#include "utils/color.h"

namespace moravin {

class CalendarConfigService;

class CellSettingController final : public Controller {
 public:
  struct Deps {
    std::function<bool(std::string_view file)> play;  // starts a tone; false when it cannot
    std::function<void(const std::string& value)> uploadAutoDelay;
    std::function<bool()> signedIn;
  };
  // The program's playback (AudioUtil), configuration upload and account.
  [[nodiscard]] static Deps programDeps();

  CellSettingController(CalendarConfigService& config, Deps deps);

  [[nodiscard]] std::vector<std::string> toneItems() const;
  // The name of the stored tone; an unknown stored file reads as ding.
  [[nodiscard]] std::string toneName() const;
  // Plays tone `index`, and stores its file only once playback started.
  void chooseTone(int index);
  void chooseTextColor(std::optional<Color> color);
  // Stores the flag, then uploads it ("true"/"false") while signed in.
  void setAutoDelay(bool on);

  [[nodiscard]] CalendarConfigService& config() { return config_; }

 protected:
  void onInit() override;

 private:
  CalendarConfigService& config_;
  Deps deps_;
  bool pending_ = false;
};

}  // namespace moravin
