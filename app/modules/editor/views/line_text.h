// The rows of the first day editor, one per line of the day: a round check box (with the
// to-do setting), the row's number after the date's events (with the numbers setting)
// and its text in the row's colour, struck through when completed. The focused row shows
// the line field in place of its text while editing. One widget paints every row (a
// widget per row made a day of a few hundred lines slow to open); only the line field is
// a child, laid over the focused row. A row keeps its text layout until its text, look
// or width changes, so typing in the field lays out nothing around it; new rows slide in.
// UI thread.
#pragma once

#include <gdkmm/rectangle.h>
#include <gtkmm/fixed.h>
#include <pangomm/layout.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "modules/editor/controllers/content_line.h"
#include "res/theme/text_style.h"

namespace moravin {

class LineTextField;

class LineText final : public Gtk::Fixed {
 public:
  struct Options {
    TextStyle textStyle;
    bool todoMode = true;
    bool showIndex = false;
    int eventCount = 0;
    std::function<void(int index, bool value)> onToggle;
    // A tap on row `index` at character `offset` of its text.
    std::function<void(int index, int offset)> onTap;
  };

  // `field` outlives the rows.
  explicit LineText(LineTextField& field);
  ~LineText() override;

  void setOptions(Options options);
  // Shows `lines`; with `editing` the row `focusIndex` holds the field.
  void setLines(const std::vector<ContentLine>& lines, int focusIndex, bool editing);

  // What one row shows, for tests.
  struct RowView {
    std::string number;  // "" without number
    bool hasCheck = false;
    bool checked = false;
    bool hostsField = false;
    std::string text;
  };
  [[nodiscard]] std::vector<RowView> rowViews() const;
  // The character of row `index` under the point (x, y) from the top left of that row's
  // text, as a tap there would give it; -1 when the row shows the field.
  [[nodiscard]] int offsetAt(int index, double x, double y) const;
  // Where row `index` is drawn, in this widget's coordinates: the whole row and its
  // check box's middle (for a row without box, the row's left edge).
  struct RowPlace {
    Gdk::Rectangle row;
    double checkX = 0;
    double checkY = 0;
    int textX = 0;
  };
  [[nodiscard]] std::optional<RowPlace> rowPlace(int index) const;
  // The style a row's text takes: completed rows half-transparent and struck through.
  [[nodiscard]] static TextStyle rowStyle(const TextStyle& base, const ContentLine::Look& look);

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_button_release_event(GdkEventButton* event) override;
  void on_style_updated() override;

 private:
  struct Row {
    ContentLine::Look look;
    std::string number;
    bool hasCheck = false;
    bool hostsField = false;
    // The text laid out in the row's style at `layoutWidth`; made again when either changes.
    mutable Glib::RefPtr<Pango::Layout> layout;
    mutable Glib::RefPtr<Pango::Layout> numberLayout;
    mutable int layoutWidth = -1;
    double reveal = 1;  // 0..1 while the row slides in
    // From the last layout pass, in this widget's coordinates: the shown height (less
    // while sliding in) and the height the row takes once shown.
    mutable int top = 0;
    mutable int height = 0;
    mutable int full = 0;
  };

  // The rows' heights at `width`; the field row takes the field's own height. Rows below
  // the first screen are estimated unless `exactAll` (or already laid out at `width`).
  int measure(int width, bool exactAll = false) const;
  // Every row estimated, nothing laid out.
  int measureEstimated(int width) const;
  int rowHeight(const Row& row, int width, bool exact) const;
  // A row's height from its character count and one row of the face.
  int estimateHeight(const Row& row, int width) const;
  // Lays out the estimated rows on an idle turn and sizes the rows again if one differed.
  void scheduleExactHeights();
  [[nodiscard]] int textLeft(const Row& row) const;
  const Glib::RefPtr<Pango::Layout>& layoutOf(const Row& row, int width) const;
  const Glib::RefPtr<Pango::Layout>& numberLayoutOf(const Row& row) const;
  [[nodiscard]] int rowAt(double y) const;
  [[nodiscard]] std::string spanOpen(const ContentLine::Look& look) const;
  void forgetLayouts();
  void placeField(bool editing);
  bool onRevealTick(const Glib::RefPtr<Gdk::FrameClock>& clock);
  bool onPulseTick(const Glib::RefPtr<Gdk::FrameClock>& clock);

  LineTextField& field_;
  Options options_;
  mutable int lineHeight_ = 0;  // one row of the face; 0 until measured
  mutable int digitWidth_ = 0;
  sigc::connection exactIdle_;
  std::string optionsKey_;
  std::vector<Row> rows_;
  int fieldRow_ = -1;
  int pressedCheck_ = -1;
  guint revealTick_ = 0;
  gint64 revealStart_ = 0;
  guint pulseTick_ = 0;
  gint64 pulseStart_ = 0;
  int pulseRow_ = -1;
  double pulse_ = 1;
};

}  // namespace moravin
