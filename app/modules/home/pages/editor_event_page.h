// The editor of a normal event (a repeat task), and the shared body of the reminder and
// countdown editors: header (delete menu, title in a drag area, close), title card (field,
// completion and colour buttons), dates-and-repeat card (start, end, repeat menu) and the
// fixed save button. The state lives in a fresh EditorEventController that the page owns;
// everything below the title card is rebuilt on its update() and on a theme or language
// switch. UI thread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "framework/lifetime.h"
#include "modules/home/controllers/editor_event_controller.h"
#include "modules/home/pages/editor_event_opener.h"
#include "modules/home/views/editor/editor_click_bar.h"
#include "utils/color.h"

namespace moravin {

class CommonScrollView;

class BorderlessTextField;
class EditorClickBarV;
class EventDeleteMenu;
class GradientButton;

// What the reminder editor opens that another screen provides: the WeChat subscription
// page. Installed at start-up; tests install a recording fake.
class EditorDialogs {
 public:
  virtual ~EditorDialogs() = default;
  virtual void showWechatNotifyPage() = 0;

  // The installed one (nullptr: none yet; the editors then open nothing).
  [[nodiscard]] static EditorDialogs* get();
  static void install(EditorDialogs* dialogs);
};

class EditorEventPage : public Gtk::Box {
 public:
  // `close` closes the dialog the page sits in. `deps` are the controller's.
  EditorEventPage(EditorEventParams params, std::function<void()> close, EditorEventController::Deps deps);
  ~EditorEventPage() override;

  // The program ends or the account goes: every open event, reminder or countdown editor
  // with a title stores it as its save button does (one without a title has nothing to
  // keep). False when a write failed, or a one-off reminder was set to a moment already
  // past: that editor stays open with the warning shown. `keepPassed` stores such a
  // reminder as it is (EditorEventController::saveEvent).
  [[nodiscard]] static bool saveOpenEditors(bool keepPassed = false);

  [[nodiscard]] EditorEventController& controller() { return *controller_; }
  [[nodiscard]] virtual EEventType kind() const { return EEventType::normal; }

  // Parts the tests reach.
  [[nodiscard]] BorderlessTextField& titleField() { return *titleField_; }
  [[nodiscard]] EventDeleteMenu& deleteMenu() { return *deleteMenu_; }
  [[nodiscard]] EditorClickBarV* startCell() { return startCell_; }
  [[nodiscard]] EditorClickBarV* endCell() { return endCell_; }
  // The end cell's text while the repeat kind is none ("No repeat"), else "".
  [[nodiscard]] std::string plainEndText() const;
  [[nodiscard]] EditorClickBar* repeatBar() { return repeatBar_; }
  [[nodiscard]] GradientButton& saveButton() { return *save_; }
  [[nodiscard]] std::string headerTitle() const { return headerTitle_.get_text(); }

  // The save button: stores, reports, closes; an empty title keeps the page open.
  void save();
  // The three deletions (each closes the page).
  void deleteCurrent();
  void deleteFuture();
  void deleteAll();
  // The repeat menu's entries (texts, highlight and actions) as built now.
  [[nodiscard]] std::vector<EditorMenuEntry> repeatMenu();
  [[nodiscard]] std::vector<EditorMenuEntry> endMenu();

 protected:
  struct DeferStart {};
  // For the reminder and countdown pages, which call start() once they are built.
  EditorEventPage(EditorEventParams params, std::function<void()> close, EditorEventController::Deps deps,
                  DeferStart);
  // Builds the page and runs initData.
  void start();
  [[nodiscard]] virtual std::string headerKey() const { return "event"; }
  [[nodiscard]] virtual const char* titleColorKey() const { return "textPowerful"; }
  // Cards below the dates-and-repeat card.
  virtual void buildExtraCards(Gtk::Box& /*column*/) {}
  // A card on "cardBg" with rounded corners and the normal shadow.
  [[nodiscard]] static Gtk::Box* card();
  void rebuild();
  void scheduleRebuild();

  EditorEventParams params_;
  std::shared_ptr<EditorEventController> controller_;

 private:
  // Where the keyboard is as the page is about to be built again: the named control it is
  // on, or (inPicker) the control whose picker over the editor has it.
  struct KeyboardPlace {
    Glib::ustring control;
    bool inPicker = false;
  };
  [[nodiscard]] KeyboardPlace keyboardPlace();
  // The rows below the title card, then the keyboard back on the control of `keep`.
  void rebuild(const KeyboardPlace& keep);
  // A theme or language switch: the whole page is built again.
  void rebuildAll();
  void buildStatic();
  void restyleTitle();
  // Scrolls the body so that the card holding the focused control shows whole.
  void showFocusedCard(CommonScrollView& scroll, Gtk::Box& column);
  void onCheck();
  void onTextColor();
  void onRepeatCount();
  void onCustomRecurrence();
  void finishDeletion(const std::optional<std::string>& id);

  std::function<void()> close_;
  Gtk::Label headerTitle_;
  EventDeleteMenu* deleteMenu_ = nullptr;
  BorderlessTextField* titleField_ = nullptr;
  Gtk::Box* titleCard_ = nullptr;
  Gtk::Box dynamic_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Label* plainEnd_ = nullptr;
  EditorClickBarV* startCell_ = nullptr;
  EditorClickBarV* endCell_ = nullptr;
  EditorClickBar* repeatBar_ = nullptr;
  GradientButton* save_ = nullptr;
  bool closed_ = false;
  sigc::connection pendingRebuild_;
  std::string lastControl_;  // the named control the keyboard was last on
  Lifetime lifetime_;
};

}  // namespace moravin
