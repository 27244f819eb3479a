// A desktop-widget style page: the title bar (back without saving, the title), the
// widget's preview in the style being edited, one sideways-scrolling row of 13 colour
// swatches in a card, and the bottom bar with "Go to add" and "Save". A swatch tap
// changes only the page's style; "Save" stores it and closes the page, "Go to add" stores
// it and stays (there is no widget host on this desktop, which a toast says). Base of the
// month, week and today style pages; follows a theme or language switch while open.
// UI thread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <vector>

#include "framework/lifetime.h"
#include "framework/ui/widget_disposer.h"
#include "modules/mine/models/widget_style_editor.h"

namespace moravin {

class PreviewGridView;
class PreviewToday;
class WidgetSwatchDot;
class ZQBackButton;

class WidgetSettingPage : public Gtk::Box {
 public:
  // The actions of the page, public for tests and the keyboard.
  void tapSwatch(std::size_t index);
  void save();
  void goToAdd();

  [[nodiscard]] const WidgetStyleEditor& editor() const { return editor_; }
  [[nodiscard]] const std::vector<WidgetSwatchDot*>& swatchDots() const { return dots_; }
  [[nodiscard]] Gtk::Widget* preview() const { return preview_; }
  [[nodiscard]] Gtk::Widget* saveButton() const { return saveButton_; }

 protected:
  WidgetSettingPage(EWidgetKind kind, const char* titleKey);

 private:
  void build();
  void refreshPreview();
  bool onSwatchScroll(GdkEventScroll* event);

  const char* titleKey_;
  WidgetStyleEditor editor_;
  ZQBackButton* back_ = nullptr;
  Gtk::Widget* preview_ = nullptr;
  Gtk::Widget* saveButton_ = nullptr;
  PreviewGridView* gridPreview_ = nullptr;
  PreviewToday* todayPreview_ = nullptr;
  Gtk::ScrolledWindow* swatchScroll_ = nullptr;
  std::vector<WidgetSwatchDot*> dots_;
  WidgetDisposer disposer_{*this};  // the previous build's widgets
  Lifetime lifetime_;
};

}  // namespace moravin
