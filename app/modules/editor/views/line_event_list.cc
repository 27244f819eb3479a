/*
 * Turns a list of events into stacked GTK rows and builds all of them anew on each setEvents call.
 * New options are merely stored and shape the rows at the next setEvents, while the click handlers
 * read options_ when they fire. checks_ and shownIds_ run parallel to the events and let the
 * keyboard focus find its row again after a rebuild; rows_ lists what the next rebuild has to
 * delete.
 */
#include "modules/editor/views/line_event_list.h"

#include <fmt/format.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>

#include <algorithm>
#include <optional>
#include <string>

#include "components/button/zq_radio_box.h"
#include "components/common/widget_place_log.h"
#include "init/constants.h"
#include "res/theme/gtk/zq_image_loader.h"
#include "res/theme/theme_css.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_colors.h"
#include "utils/markdown/mark_down.h"
#include "utils/string_util.h"

namespace moravin {

namespace {

constexpr unsigned kAnimationMs = 400;

// A missing ev_type counts as 1 and takes the default branch, as does any value other than 2 and
// 3. There a non-empty ev_subs picks iconvSubs, an absent or empty one iconvRepeat.
const char* kindIcon(const EventTable& event) {
  switch (event.ev_type.value_or(1)) {
    case 2: return "iconvNotify";
    case 3: return "iconvCountdown";
    default: return event.ev_subs && !event.ev_subs->empty() ? "iconvSubs" : "iconvRepeat";
  }
}

}  // namespace

LineEventList::LineEventList(Options options) : Gtk::Box(Gtk::ORIENTATION_VERTICAL), options_(std::move(options)) {
  list_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  pack_start(*list_, Gtk::PACK_SHRINK);
  set_name("line-event-list");
}

// An index past the end gives nullptr just as a row without a box does, so one test covers both.
ZQRadioBox* LineEventList::check(std::size_t index) const { return index < checks_.size() ? checks_[index] : nullptr; }

void LineEventList::setEvents(const std::vector<std::shared_ptr<EventTable>>& events) {
  // The rows are built again (a tick restyles the row's text too): a box that had the
  // keyboard focus hands it to the new box of its event, so Enter can tick it back.
  std::optional<std::size_t> focused;
  for (std::size_t i = 0; i < checks_.size(); ++i) {
    if (checks_[i] != nullptr && checks_[i]->has_focus()) focused = i;
  }
  // Taken before shownIds_ is cleared below. It stays empty when no box had the focus or the event
  // had no ev_unique_id.
  const std::string focusedId = focused && *focused < shownIds_.size() ? shownIds_[*focused] : std::string();
  // A row takes its managed children with it, the boxes in checks_ included, so those pointers
  // must not be used between here and the clear.
  for (Gtk::Widget* row : rows_) delete row;
  rows_.clear();
  checks_.clear();
  shownIds_.clear();
  const TextStyle& style = options_.textStyle;
  const double size = style.fontSize * ThemeCss::textScale();
  const std::string font = fmt::format("{} {:g}px", style.fontFamily, size);
  const Color disable = ZQColors::getColor("disable");
  int n = 0;
  for (const auto& event : events) {
    ++n;
    MarkDown md;
    md.parse(StringUtil::trim(event->ev_content.value_or("")));
    const bool completed = options_.isCompleted && options_.isCompleted(*event);
    shownIds_.push_back(event->ev_unique_id.value_or(""));
    checks_.push_back(nullptr);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
    row->set_size_request(-1, static_cast<int>(size * 2));
    const int slot = static_cast<int>(32 * scaleFactor);
    if (options_.todoMode) {
      // A row without text gets no box, but a blank of the same width keeps its text column in
      // line with the others.
      if (md.text.empty()) {
        auto* blank = Gtk::make_managed<Gtk::Box>();
        blank->set_size_request(slot, -1);
        row->pack_start(*blank, Gtk::PACK_SHRINK);
      } else {
        const double box = size + 4 * ThemeCss::textScale();
        // The handler captures the shared_ptr, so the event outlives the vector passed in for as
        // long as the box exists.
        auto* check = Gtk::make_managed<ZQRadioBox>(box, completed, [this, event](bool value) {
          if (options_.onToggle) options_.onToggle(event, value);
        });
        checks_.back() = check;
        // Centres the box in its slot: at font size 16 with both scales at 1 the box is 20 wide
        // and the slot 32, leaving 6 on each side. A box wider than the slot gets no margin.
        const int margin = static_cast<int>(std::max(0.0, (slot - box) / 2));
        check->set_margin_start(margin);
        check->set_margin_end(margin);
        check->set_valign(Gtk::ALIGN_CENTER);
        row->pack_start(*check, Gtk::PACK_SHRINK);
      }
    } else {
      auto* gap = Gtk::make_managed<Gtk::Box>();
      gap->set_size_request(static_cast<int>(8 * scaleFactor), -1);
      row->pack_start(*gap, Gtk::PACK_SHRINK);
    }
    const Color color = md.color ? Color(*md.color) : style.color;
    // A completed event with a colour of its own keeps it at half the opacity, so 0.8 becomes 0.4;
    // without one it takes the disable colour.
    const Color shown = completed ? (md.color ? color.withOpacity(color.opacity() * 0.5) : disable) : color;
    const std::string span = fmt::format("<span font=\"{}\" foreground=\"{}\"{}>", font, shown.toMarkup(),
                                         completed ? " strikethrough=\"true\"" : "");
    if (options_.showIndex) {
      auto* number = Gtk::make_managed<Gtk::Label>();
      number->set_markup(span + std::to_string(n) + ".</span>");
      number->set_margin_end(static_cast<int>(2 * scaleFactor));
      row->pack_start(*number, Gtk::PACK_SHRINK);
    }
    auto* text = Gtk::make_managed<Gtk::Label>();
    // Unescaped, a character such as & or < in the event's text would be read as markup and Pango
    // would refuse the string.
    text->set_markup(span + Glib::Markup::escape_text(md.text).raw() + "</span>");
    text->set_xalign(0);
    text->set_line_wrap(true);
    text->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    text->set_margin_end(3);
    // A label has no window to receive clicks, hence the event box; as it expands, a click to the
    // right of a short text counts too.
    auto* tap = Gtk::make_managed<Gtk::EventBox>();
    tap->add(*text);
    tap->set_hexpand(true);
    tap->signal_button_release_event().connect([this, event](GdkEventButton*) {
      if (options_.onTap) options_.onTap(event);
      return true;
    });
    row->pack_start(*tap, Gtk::PACK_EXPAND_WIDGET);
    WidgetPlaceLog::follow(*tap, "day event " + std::to_string(n));
    const int iconWidth = static_cast<int>(size);
    auto* icon = ZQImageLoader::getImage(kindIcon(*event), style.color, ImageFormat::svg, iconWidth, iconWidth);
    const int iconMargin = std::max(0, (slot - iconWidth) / 2);
    icon->set_margin_start(iconMargin);
    icon->set_margin_end(iconMargin);
    row->pack_start(*icon, Gtk::PACK_SHRINK);

    auto* reveal = Gtk::make_managed<Gtk::Revealer>();
    reveal->set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
    reveal->set_transition_duration(kAnimationMs);
    reveal->add(*row);
    reveal->set_reveal_child(true);
    list_->pack_start(*reveal, Gtk::PACK_SHRINK);
    rows_.push_back(reveal);
  }
  if (!events.empty()) {
    auto* rule = Gtk::make_managed<Gtk::Box>();
    rule->set_name("line-event-rule");
    rule->set_size_request(-1, 1);
    rule->set_margin_top(static_cast<int>(8 * scaleFactor));
    list_->pack_start(*rule, Gtk::PACK_SHRINK);
    // Kept in rows_ so that the next rebuild deletes it. It comes after the event rows, so their
    // indexes still match checks_ and shownIds_.
    rows_.push_back(rule);
  }
  show_all();
  if (!focused) return;
  // The old position is the fallback when the id is empty or gone. If the focused event moved from
  // row 2 to row 0, its id is found at 0 and that box gets the focus; a target without a box
  // leaves it unclaimed.
  std::size_t target = *focused;
  if (!focusedId.empty()) {
    const auto same = std::find(shownIds_.begin(), shownIds_.end(), focusedId);
    if (same != shownIds_.end()) target = static_cast<std::size_t>(same - shownIds_.begin());
  }
  if (ZQRadioBox* box = check(target)) box->grab_focus();
}

}  // namespace moravin
