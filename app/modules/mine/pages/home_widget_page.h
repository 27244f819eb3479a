// The desktop-widget gallery ("/homewidget"): a live preview of each widget with its
// stored style and a caption button under each. A tap on the month, week or today
// preview opens its style page; the countdown captions open the guide sheet; adding a
// widget is not possible on this desktop, which a toast says. One listener on the
// calendar settings redraws every preview, once per main-loop turn however many settings
// were written in it. Follows a theme or language switch while open. UI thread.
#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/lifetime.h"
#include "framework/ui/widget_disposer.h"

namespace moravin {

class PreviewGridView;
class PreviewToday;

class HomeWidgetPage final : public Gtk::Box {
 public:
  HomeWidgetPage();

  // The actions of the page, public for tests and the keyboard.
  void openStylePage(const std::string& route);
  void requestAddWidget();
  void pinCountdownWidget();

  [[nodiscard]] PreviewGridView* monthPreview() const { return month_; }
  [[nodiscard]] PreviewGridView* weekPreview() const { return week_; }
  [[nodiscard]] PreviewToday* todayPreview() const { return today_; }
  [[nodiscard]] Gtk::Widget* howToAdd() const { return howToAdd_; }
  // The caption buttons in section order (month, week, today, five countdowns, list).
  [[nodiscard]] const std::vector<Gtk::Button*>& captions() const { return captions_; }
  // Redraws so far (tests).
  [[nodiscard]] int redraws() const { return redraws_; }

 private:
  void build();
  // Hands every preview the stored styles read afresh; the month and week previews ask
  // for today's grid page again.
  void redraw();
  void scheduleRedraw();
  Gtk::Widget* section(Gtk::Widget* preview, const char* captionKey, std::function<void()> onCaption,
                       std::function<void()> onPreview);

  PreviewGridView* month_ = nullptr;
  PreviewGridView* week_ = nullptr;
  PreviewToday* today_ = nullptr;
  Gtk::Widget* howToAdd_ = nullptr;
  std::vector<Gtk::Button*> captions_;
  int redraws_ = 0;
  WidgetDisposer disposer_{*this};  // the previous build's widgets
  sigc::connection pendingRedraw_;
  Lifetime lifetime_;
};

}  // namespace moravin
