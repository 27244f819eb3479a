// The countdown editor: the event editor's body with the countdown kind card; choosing
// Birthday also makes the repeat yearly. UI thread.
#pragma once

#include "modules/home/pages/editor_event_page.h"

namespace moravin {

class EditorCountdownPage final : public EditorEventPage {
 public:
  EditorCountdownPage(EditorEventParams params, std::function<void()> close, EditorEventController::Deps deps);

  [[nodiscard]] EEventType kind() const override { return EEventType::countdown; }
  [[nodiscard]] EditorClickBar* kindBar() { return kindBar_; }
  // The kind menu as built now.
  [[nodiscard]] std::vector<EditorMenuEntry> generateCountdownType();

 protected:
  [[nodiscard]] std::string headerKey() const override { return "countdown"; }
  [[nodiscard]] const char* titleColorKey() const override { return "bodyText"; }
  void buildExtraCards(Gtk::Box& column) override;

 private:
  EditorClickBar* kindBar_ = nullptr;
};

}  // namespace moravin
