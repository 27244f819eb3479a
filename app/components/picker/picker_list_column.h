// One snapping list column: in the drop-down pickers rows 40 high drawn flat, in the date
// sheet a wheel of 36-high rows on a cylinder; the centred row is the selected one,
// optionally looping endlessly. The mouse wheel moves one row a
// notch, a drag follows the pointer and snaps with some carry, a click on a row moves
// there; every move is animated and reported once the column settles. With the focus,
// Up/Down step with wrap-around (also on a column that does not loop) and Left/Right
// move the focus to the neighbouring control. Row texts and their layouts are cached (a
// frame formats and shapes nothing it drew before). UI thread.
#pragma once

#include <gtkmm/drawingarea.h>
#include <pangomm/layout.h>

#include <functional>
#include <string>
#include <unordered_map>

#include "components/picker/model/list_column_model.h"
#include "components/picker/model/wheel_geometry.h"

namespace moravin {

class PickerListColumn final : public Gtk::DrawingArea {
 public:
  static constexpr int kRowHeight = 40;
  // The date sheet's wheel: rows 36 high on a cylinder 1.1 times as wide as the column is
  // high, packed 1.45 times closer than flat rows.
  static constexpr int kWheelRowHeight = 36;
  static constexpr double kWheelDiameterRatio = 1.1;
  static constexpr double kWheelSqueeze = 1.45;
  enum class Align { centre, start };
  // flyout: flat rows, text 13 in the body style, the current value's row marked;
  // wheel: the cylinder, text 18 in the title's family, every row alike.
  enum class Kind { flyout, wheel };

  PickerListColumn(int rowCount, bool looping, int initialRow, std::function<std::string(int)> rowText,
                   Align align = Align::centre, Kind kind = Kind::flyout);

  // Called with the centred row (0 .. rowCount - 1) when the column settles on a new one.
  std::function<void(int)> onChanged;
  // Enter on the column: the picker's main action (its confirm), run on a later turn once
  // the column came to rest and its owner took the row.
  std::function<void()> onActivate;
  // The row drawn as holding the current value ("bodyText"); others "subtitleText".
  void setCurrentRow(int row);
  void setRowCount(int rowCount);
  void setRowText(std::function<std::string(int)> rowText);
  // Asks for every row's text again (they read the language, which changed).
  void refreshRowTexts();

  [[nodiscard]] int centredRow() const { return model_.centredIndex(); }
  [[nodiscard]] int rowCount() const { return model_.rowCount(); }
  [[nodiscard]] const ListColumnModel& model() const { return model_; }
  void jumpTo(int row);
  void animateTo(int row);
  // One arrow-key step (wraps at both ends).
  void step(bool forward);
  [[nodiscard]] bool animating() const { return tick_ != 0; }
  // The row's text as drawn, asked of the owner once per row until the rows change.
  const std::string& textOf(int row);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_scroll_event(GdkEventScroll* e) override;
  bool on_button_press_event(GdkEventButton* e) override;
  bool on_motion_notify_event(GdkEventMotion* e) override;
  bool on_button_release_event(GdkEventButton* e) override;
  bool on_key_press_event(GdkEventKey* e) override;
  void on_unrealize() override;

 private:
  void animateToPosition(double target);
  void stopAnimation();
  void settle();
  // A laid-out text `width` px wide; the cache is emptied when the width changes.
  Glib::RefPtr<Pango::Layout> layoutFor(const std::string& text, int width);

  [[nodiscard]] int slotAt(double y) const;

  ListColumnModel model_;
  Kind kind_;
  WheelGeometry geometry_;
  std::function<std::string(int)> rowText_;
  Align align_;
  int currentRow_ = -1;
  int reported_;
  guint tick_ = 0;
  double animFrom_ = 0, animTo_ = 0;
  gint64 animStart_ = 0;
  bool pressed_ = false, dragged_ = false;
  double pressY_ = 0, lastY_ = 0;
  gint64 lastTime_ = 0;
  double velocity_ = 0;  // rows per second, positive towards later rows
  double scrollAccum_ = 0;
  std::unordered_map<int, std::string> texts_;
  std::unordered_map<std::string, Glib::RefPtr<Pango::Layout>> layouts_;
  int layoutWidth_ = -1;
};

}  // namespace moravin
