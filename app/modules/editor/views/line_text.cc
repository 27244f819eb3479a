#include "modules/editor/views/line_text.h"

#include <fmt/format.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>

#include <algorithm>
#include <cmath>

#include "components/button/zq_radio_box.h"
#include "framework/text_editing_controller.h"
#include "init/constants.h"
#include "modules/editor/views/line_text_field.h"
#include "res/theme/theme_css.h"
#include "res/theme/zq_colors.h"

namespace moravin {

namespace {

constexpr unsigned kAnimationMs = 400;

int px(double v) { return static_cast<int>(std::lround(v * scaleFactor)); }

std::string markupColor(Color c) {
  return fmt::format("#{:02X}{:02X}{:02X}{:02X}", c.red(), c.green(), c.blue(), c.alpha());
}

// What the row's line height adds above and below its text (GTK 3 has no line height).
int extraSpace(const TextStyle& style) {
  const double size = style.fontSize * ThemeCss::textScale();
  return std::max(0, static_cast<int>(std::lround(size * (style.height.value_or(1.45) - 1.45) / 2)));
}

}  // namespace

LineText::LineText(LineTextField& field) : Gtk::Box(Gtk::ORIENTATION_VERTICAL), field_(field) {
  set_name("line-text");
}

LineText::~LineText() {
  // The field is the page's, not the rows'.
  field_.setMoving(true);
  placeField(nullptr);
  field_.setMoving(false);
}

TextStyle LineText::rowStyle(const TextStyle& base, const ContentLine::Look& look) {
  TextStyle style = base;
  style.letterSpacing = 0;
  if (look.completed) {
    style.color = look.color ? Color(*look.color).withOpacity(Color(*look.color).opacity() * 0.5)
                             : ZQColors::getColor("disable");
  } else if (look.color) {
    style.color = Color(*look.color);
  }
  return style;
}

void LineText::setOptions(Options options) {
  const std::string key =
      fmt::format("{}|{}|{}|{}|{}|{}", options.textStyle.fontSize, options.textStyle.color.value(), options.todoMode,
                  options.showIndex, options.eventCount, ZQColors::getColor("disable").value());
  options_ = std::move(options);
  if (key == optionsKey_) return;
  optionsKey_ = key;
  for (Row& row : rows_) {
    row.slotKey.clear();
    row.numberKey.clear();
    row.textKey.clear();
  }
}

std::string LineText::spanOpen(const ContentLine::Look& look) const {
  const TextStyle style = rowStyle(options_.textStyle, look);
  return fmt::format("<span font=\"{} {:g}px\" foreground=\"{}\"{}>", style.fontFamily,
                     style.fontSize * ThemeCss::textScale(), markupColor(style.color),
                     look.completed ? fmt::format(" strikethrough=\"true\" strikethrough_color=\"#{:06X}\"",
                                                  style.color.value() & 0xFFFFFFu)
                                    : "");
}

LineText::Row LineText::makeRow(int position) {
  Row row;
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  row.slot = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  row.slot->set_valign(Gtk::ALIGN_START);
  row.number = Gtk::make_managed<Gtk::Label>();
  row.number->set_valign(Gtk::ALIGN_START);
  row.holder = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  row.holder->set_hexpand(true);
  row.holder->set_margin_end(3);
  box->pack_start(*row.slot, Gtk::PACK_SHRINK);
  box->pack_start(*row.number, Gtk::PACK_SHRINK);
  box->pack_start(*row.holder, Gtk::PACK_EXPAND_WIDGET);
  row.reveal = Gtk::make_managed<Gtk::Revealer>();
  row.reveal->set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
  row.reveal->set_transition_duration(kAnimationMs);
  row.reveal->add(*box);
  pack_start(*row.reveal, Gtk::PACK_SHRINK);
  reorder_child(*row.reveal, position);
  row.reveal->show_all();
  return row;
}

void LineText::placeField(Row* host) {
  Gtk::Container* parent = field_.get_parent();
  if (host != nullptr && parent == host->holder) return;
  if (parent != nullptr) parent->remove(field_);
  if (host != nullptr) {
    host->holder->pack_start(field_, Gtk::PACK_EXPAND_WIDGET);
    field_.show();
  }
}

void LineText::updateRow(Row& row, int position, const ContentLine& line, bool hostsField) {
  const ContentLine::Look& look = line.look;
  const bool empty = look.text.empty();
  const TextStyle& style = options_.textStyle;
  const int extra = extraSpace(style);
  const double size = style.fontSize * ThemeCss::textScale();

  const std::string slotKey = fmt::format("{}|{}|{}", options_.todoMode, empty, look.completed);
  if (slotKey != row.slotKey) {
    row.slotKey = slotKey;
    for (Gtk::Widget* child : row.slot->get_children()) delete child;
    const int slot = px(options_.todoMode ? 32 : 8);
    row.slot->set_size_request(slot, -1);
    row.hasCheck = options_.todoMode && !empty;
    row.checked = look.completed;
    if (row.hasCheck) {
      const double box = size + 4 * ThemeCss::textScale();
      auto* check = Gtk::make_managed<ZQRadioBox>(box, look.completed, [this, &row](bool value) {
        // The row's place, not the row captured when the box was made.
        for (std::size_t i = 0; i < rows_.size(); ++i) {
          if (&rows_[i] == &row && options_.onToggle) options_.onToggle(static_cast<int>(i), value);
        }
      });
      const int margin = static_cast<int>(std::max(0.0, (slot - box) / 2));
      check->set_margin_start(margin);
      check->set_margin_end(margin);
      // On the middle of the first row of text.
      check->set_margin_top(extra + static_cast<int>(std::max(0.0, (size * 1.45 - box) / 2)));
      row.slot->pack_start(*check, Gtk::PACK_SHRINK);
      check->show();
    }
  }

  const std::string number =
      options_.showIndex && !empty ? std::to_string(position + options_.eventCount + 1) + "." : std::string();
  const std::string numberKey = number + "|" + spanOpen(look);
  if (numberKey != row.numberKey) {
    row.numberKey = numberKey;
    row.number->set_visible(options_.showIndex);
    row.number->set_markup(spanOpen(look) + number + "</span>");
    row.number->set_margin_top(extra);
    row.number->set_margin_end(number.empty() ? 0 : px(2));
  }

  row.text = look.text;
  row.hostsField = hostsField;
  if (hostsField) {
    if (row.label != nullptr) {
      delete row.label->get_parent();  // the tap area, with the label in it
      row.label = nullptr;
    }
    row.textKey.clear();
    field_.set_top_margin(extra);
    field_.set_bottom_margin(extra);
    field_.setLook({rowStyle(style, look), look.completed});
    placeField(&row);
    return;
  }
  if (field_.get_parent() == row.holder) placeField(nullptr);
  const std::string textKey = spanOpen(look) + look.text;
  if (textKey == row.textKey && row.label != nullptr) return;
  row.textKey = textKey;
  if (row.label == nullptr) {
    row.label = Gtk::make_managed<Gtk::Label>();
    row.label->set_xalign(0);
    row.label->set_line_wrap(true);
    row.label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    row.label->set_hexpand(true);
    auto* tap = Gtk::make_managed<Gtk::EventBox>();
    tap->add(*row.label);
    tap->set_hexpand(true);
    tap->signal_button_release_event().connect([this, &row](GdkEventButton* event) {
      for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (&rows_[i] != &row || !options_.onTap) continue;
        const int offset = offsetAt(static_cast<int>(i), event->x, event->y);
        options_.onTap(static_cast<int>(i), std::max(offset, 0));
        return true;
      }
      return false;
    });
    row.holder->pack_start(*tap, Gtk::PACK_EXPAND_WIDGET);
    tap->show_all();
  }
  row.label->set_margin_top(extra);
  row.label->set_margin_bottom(extra);
  // An empty row keeps the height of one line of text.
  row.label->set_markup(spanOpen(look) + (look.text.empty() ? std::string(" ") : Glib::Markup::escape_text(look.text).raw()) +
                        "</span>");
}

void LineText::setLines(const std::vector<ContentLine>& lines, int focusIndex, bool editing) {
  // The field may leave one row for another: its focus goes with it, unreported.
  const bool hadFocus = field_.has_focus();
  field_.setMoving(true);
  // Rows are kept in a std::vector whose elements the row callbacks point at: grow it
  // only by reserving first.
  if (rows_.capacity() < lines.size()) {
    placeField(nullptr);
    rows_.reserve(std::max(lines.size(), rows_.capacity() * 2));
    // Callbacks captured the old addresses: rebuild every row.
    for (Row& row : rows_) delete row.reveal;
    rows_.clear();
  }
  while (rows_.size() > lines.size()) {
    if (field_.get_parent() == rows_.back().holder) placeField(nullptr);
    delete rows_.back().reveal;
    rows_.pop_back();
  }
  const bool growing = !rows_.empty();
  while (rows_.size() < lines.size()) {
    rows_.push_back(makeRow(static_cast<int>(rows_.size())));
    rows_.back().reveal->set_reveal_child(!growing);
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    updateRow(rows_[i], static_cast<int>(i), lines[i], editing && static_cast<int>(i) == focusIndex);
  }
  if (!editing) placeField(nullptr);
  for (Row& row : rows_) row.reveal->set_reveal_child(true);
  if (hadFocus && field_.get_parent() != nullptr && !field_.has_focus()) field_.grab_focus();
  field_.setMoving(false);
}

std::vector<LineText::RowView> LineText::rowViews() const {
  std::vector<RowView> out;
  for (const Row& row : rows_) {
    RowView view;
    view.number = row.number->get_visible() ? std::string(row.number->get_text()) : std::string();
    view.hasCheck = row.hasCheck;
    view.checked = row.checked;
    view.hostsField = row.hostsField;
    view.text = row.text;
    out.push_back(std::move(view));
  }
  return out;
}

Gtk::Widget* LineText::rowText(int index) const {
  if (index < 0 || index >= static_cast<int>(rows_.size())) return nullptr;
  const Row& row = rows_[static_cast<std::size_t>(index)];
  return row.hostsField ? static_cast<Gtk::Widget*>(&field_) : row.label;
}

int LineText::offsetAt(int index, double x, double y) const {
  if (index < 0 || index >= static_cast<int>(rows_.size())) return -1;
  const Row& row = rows_[static_cast<std::size_t>(index)];
  if (row.hostsField || row.label == nullptr || row.text.empty()) return row.hostsField ? -1 : 0;
  // (x, y) is in the tap area's window, which starts where the label's allocation does.
  int lx = 0;
  int ly = 0;
  row.label->get_layout_offsets(lx, ly);
  const Gtk::Allocation a = row.label->get_allocation();
  const double px0 = x - (lx - a.get_x());
  const double py0 = y - (ly - a.get_y());
  int byte = 0;
  int trailing = 0;
  auto layout = const_cast<Gtk::Label*>(row.label)->get_layout();
  layout->xy_to_index(static_cast<int>(px0 * PANGO_SCALE), static_cast<int>(py0 * PANGO_SCALE), byte, trailing);
  const std::string shown = layout->get_text().raw();
  return std::min(TextEditingController::charCount(std::string_view(shown).substr(0, static_cast<std::size_t>(byte))) +
                      trailing,
                  TextEditingController::charCount(row.text));
}

}  // namespace moravin
