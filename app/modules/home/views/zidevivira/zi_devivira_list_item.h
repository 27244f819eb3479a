// One date of the agenda list drawn as a card: a title line (date, weekday, lunar date and
// festivals; for today a star, the word for today and a strip along the card's top), a
// divider, then the date's events and the lines of its text. The whole card is one tap
// target, for the keyboard too: Tab reaches it, a ring shows it, Enter or Space taps it.
// Height follows the width. UI thread.
#pragma once

#include <gtkmm/drawingarea.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modules/home/views/zidevivira/grid_settings.h"
#include "modules/home/views/zidevivira/grid_text_layout.h"
#include "modules/home/views/zidevivira/rules/zi_devivira_texts.h"
#include "utils/color.h"

namespace moravin {

class Clock;
class EventTable;

class ZIDeviviraListItem final : public Gtk::DrawingArea {
 public:
  // The date as the agenda list gives it.
  struct Item {
    std::string date;               // "yyyy-MM-dd"
    std::optional<Color> bgColor;   // the date's colour, already in ARGB
    std::vector<std::string> lines;  // the date's item lines (markup)
    std::vector<std::shared_ptr<EventTable>> events;
  };
  // What the title shows besides the date; made by titleParts() from the calendar model.
  struct Title {
    std::string text;
    bool today = false;
  };

  ZIDeviviraListItem(Item item, std::function<void()> onTap, const Clock& clock);
  ZIDeviviraListItem(Item item, std::function<void()> onTap, Title title, GridSettings settings);
  ~ZIDeviviraListItem() override;

  // The title of a date: "yMMMd" and "EEE" in the interface locale, the lunar date when
  // known and the festivals of the interface language; today against `clock`.
  [[nodiscard]] static Title titleOf(const std::string& date, const Clock& clock);
  // The same with today given as "yyyy-MM-dd" (the agenda list's today).
  [[nodiscard]] static Title titleOf(const std::string& date, std::string_view today);
  [[nodiscard]] const Title& title() const { return title_; }

  // Height of the card (with its margins) at a width, and drawing at that width; used by
  // the widget and by off-screen rendering.
  [[nodiscard]] double heightFor(double width) const;
  void paint(cairo_t* cr, double width) const;

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_button_release_event(GdkEventButton* event) override;
  bool on_leave_notify_event(GdkEventCrossing* event) override;
  bool on_key_press_event(GdkEventKey* event) override;

 private:
  struct Entry {
    std::vector<GridTextLayout::Run> runs;
    Color color;
    std::optional<ZIDeviviraTexts::Icon> icon;
  };
  struct Laid {
    double width = -1;
    double titleFontSize = 0;
    std::unique_ptr<GridTextLayout> title;
    std::unique_ptr<GridTextLayout> todayText;
    double titleRowHeight = 0;
    std::vector<std::unique_ptr<GridTextLayout>> entries;
    double height = 0;  // the whole widget: card and margins
  };

  void buildEntries();
  // Lays the card out for a width (kept until the width changes).
  void layOut(double width) const;

  Item item_;
  std::function<void()> onTap_;
  Title title_;
  GridSettings settings_;
  std::vector<Entry> entries_;
  mutable Laid laid_;
  bool pressed_ = false;
};

}  // namespace moravin
