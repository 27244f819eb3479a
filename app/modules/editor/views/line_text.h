// The rows of the first day editor, one per line of the day: a round check box (with the
// to-do setting), the row's number after the date's events (with the numbers setting)
// and its text in the row's colour, struck through when completed. The focused row shows
// the line field in place of its text while editing. Rows are updated in place, piece by
// piece, so typing in the field rebuilds nothing around it; new rows slide in. UI thread.
#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <string>
#include <vector>

#include "modules/editor/controllers/content_line.h"
#include "res/theme/text_style.h"

namespace Gtk {
class Label;
class Revealer;
}  // namespace Gtk

namespace moravin {

class LineTextField;

class LineText final : public Gtk::Box {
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
  // The character of row `index` under the point (x, y) of that row's text, as a tap
  // there would give it; -1 when the row shows the field.
  [[nodiscard]] int offsetAt(int index, double x, double y) const;
  [[nodiscard]] Gtk::Widget* rowText(int index) const;
  // The style a row's text takes: completed rows half-transparent and struck through.
  [[nodiscard]] static TextStyle rowStyle(const TextStyle& base, const ContentLine::Look& look);

 private:
  struct Row {
    Gtk::Revealer* reveal = nullptr;
    Gtk::Box* slot = nullptr;
    Gtk::Label* number = nullptr;
    Gtk::Box* holder = nullptr;  // the text label or the field
    Gtk::Label* label = nullptr;
    std::string slotKey;
    std::string numberKey;
    std::string textKey;
    bool checked = false;
    bool hasCheck = false;
    bool hostsField = false;
    std::string text;
  };

  Row makeRow(int position);
  void updateRow(Row& row, int position, const ContentLine& line, bool hostsField);
  void placeField(Row* host);
  [[nodiscard]] std::string spanOpen(const ContentLine::Look& look) const;

  LineTextField& field_;
  Options options_;
  std::string optionsKey_;
  std::vector<Row> rows_;
};

}  // namespace moravin
