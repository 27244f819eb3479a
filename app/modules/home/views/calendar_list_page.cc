#include "modules/home/views/calendar_list_page.h"

#include <gtkmm/window.h>

#include <gtkmm/adjustment.h>

#include <algorithm>
#include <cmath>

#include "components/common/widget_place_log.h"
#include "framework/registry.h"
#include "init/constants.h"
#include "modules/home/views/ease_curve.h"
#include "modules/home/views/zidevivira/grid_settings.h"
#include "modules/home/views/zidevivira/zi_devivira_editor_entry.h"
#include "modules/home/views/zidevivira/zi_devivira_list_item.h"
#include "res/language/language_service.h"
#include "res/theme/theme_service.h"

namespace moravin {

namespace {

ZIDeviviraListItem::Item cardItem(const CalendarListItem& entry) {
  return {entry.date, entry.bgColor, entry.lines, entry.events};
}

// Cards are kept this many visible heights above and below what is shown, so that a
// wheel notch or a key never shows a place without its card.
constexpr double kMarginScreens = 1.0;

}  // namespace

CalendarListPage::CalendarListPage()
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), controller_(Registry::instance().find<CalendarListController>()) {
  if (controller_ == nullptr) {
    controller_ = &Registry::instance().put(std::make_unique<CalendarListController>());
  }
  get_style_context()->add_class("calendar-list-page");
  controller_->setView(this);
  controller_->setScale(scaleFactor);
  controller_->setItemHeight([this](const CalendarListItem& item) { return heightOf(item); });

  spinner_.set_halign(Gtk::ALIGN_CENTER);
  spinner_.set_valign(Gtk::ALIGN_CENTER);
  // The spinner turns only while it is on screen: a started spinner keeps the frame clock
  // running on every frame, even behind the month grid.
  spinner_.signal_map().connect([this] {
    if (loading_) spinner_.start();
  });
  spinner_.signal_unmap().connect([this] { spinner_.stop(); });
  empty_.set_halign(Gtk::ALIGN_CENTER);
  empty_.set_valign(Gtk::ALIGN_CENTER);
  empty_.get_style_context()->add_class("loading-empty");
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.add(canvas_);
  // A card that Tab reaches below or above the visible part (the cards near it exist
  // already) scrolls into view, so the keyboard is never on a card nobody sees. By the
  // entry's place, which a card made on this turn does not have as its allocation yet.
  canvas_.signal_set_focus_child().connect([this](Gtk::Widget* child) {
    if (child != nullptr) showCard(*child);
  });
  states_.add(spinner_, "loading");
  states_.add(empty_, "empty");
  states_.add(scroller_, "list");
  states_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  pack_start(states_, true, true);
  WidgetPlaceLog::follow(scroller_, "home-list");

  // Past the top: page again around today; the bottom: one page more.
  scroller_.signal_edge_overshot().connect([this](Gtk::PositionType where) {
    if (where == Gtk::POS_TOP) controller_->pullRefresh();
  });
  scroller_.signal_edge_reached().connect([this](Gtk::PositionType where) {
    if (where == Gtk::POS_BOTTOM && controller_->footer != CalendarListController::Footer::noMoreData) {
      controller_->loadMore();
    }
  });
  lifetime_.add(scroller_.get_vadjustment()->signal_value_changed().connect([this] { updateWindow(); }));
  lifetime_.add(scroller_.get_vadjustment()->signal_changed().connect([this] { updateWindow(); }));
  canvas_.signal_size_allocate().connect(sigc::mem_fun(*this, &CalendarListPage::onCanvasResized));
  lifetime_.add(controller_->signalUpdate().connect(sigc::mem_fun(*this, &CalendarListPage::rebuild)));
  lifetime_.add(LanguageService::getInstance().signalLocaleChanged().connect([this] { rebuild(); }));
  lifetime_.add(ThemeService::getInstance().signalRebuild().connect([this] { rebuild(); }));
  today_ = controller_->today();
  show_all_children();
  rebuild();
}

CalendarListPage::~CalendarListPage() {
  if (tickId_ != 0) remove_tick_callback(tickId_);
  clearCards();
  if (CalendarListController* c = CalendarListController::maybe(); c == controller_) {
    c->setView(nullptr);
    c->setItemHeight(nullptr);
  }
}

void CalendarListPage::on_map() {
  Gtk::Box::on_map();
  if (started_) return;
  started_ = true;
  // After the first frame, while still shown.
  lifetime_.idle([this] { controller_->initData(); });
}

void CalendarListPage::clearCards() {
  // Removing a managed card does not delete it in gtkmm 3; deleting does both.
  for (auto& [index, card] : cards_) delete card;
  cards_.clear();
}

void CalendarListPage::rebuild() {
  using Status = CalendarListController::LoadStatus;
  const Status status = controller_->loadStatus();
  loading_ = status == Status::loading || status == Status::holding;
  if (loading_) {
    if (spinner_.get_mapped()) spinner_.start();
    states_.set_visible_child("loading");
    return;
  }
  spinner_.stop();
  if (status == Status::empty) {
    clearCards();
    dates_.clear();
    heights_.clear();
    tops_.clear();
    basisTops_.clear();
    empty_.set_text(LanguageService::tr("noData"));
    states_.set_visible_child("empty");
    return;
  }
  // The keyboard stays on the day it was on (the card a closed day editor gave it back
  // to): the cards are all made anew below.
  std::optional<std::string> focusedDate;
  if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel()); window != nullptr) {
    for (const auto& [index, card] : cards_) {
      if (card == window->get_focus() && static_cast<std::size_t>(index) < dates_.size()) {
        focusedDate = dates_[static_cast<std::size_t>(index)];
      }
    }
  }
  // A reload after a change keeps the entry at the top of the view where it was.
  std::optional<std::pair<std::string, double>> kept;
  if (!dates_.empty()) {
    const Anchor at = anchorAt(scroller_.get_vadjustment()->get_value());
    kept.emplace(dates_[std::min(static_cast<std::size_t>(at.index), dates_.size() - 1)], at.within);
  }
  clearCards();
  const std::vector<const CalendarListItem*>& entries = this->entries();
  dates_.clear();
  dates_.reserve(entries.size());
  for (const CalendarListItem* entry : entries) dates_.push_back(entry->date);
  // The heights the controller measured today's offset with, so that its offsets and these
  // places agree; measured again only when the guess would now differ.
  auto fresh = std::make_unique<ZIDeviviraListEstimate>(GridSettings::read(), cardWidth());
  const bool sameGuess = estimate_ && estimate_->sameAs(*fresh);
  if (sameGuess) fresh->keepCountsOf(*estimate_);
  estimate_ = std::move(fresh);
  const std::string today = controller_->today();
  const bool sameToday = today == today_;
  today_ = today;
  if (sameGuess && sameToday && controller_->shownHeights.size() == entries.size()) {
    heights_ = controller_->shownHeights;
  } else {
    heights_.clear();
    heights_.reserve(entries.size());
    for (const CalendarListItem* entry : entries) heights_.push_back(heightOf(*entry));
  }
  recomputeTops(0);
  basisTops_ = tops_;
  states_.set_visible_child("list");
  g_debug("home list: %zu cards, first %s", dates_.size(), dates_.empty() ? "-" : dates_.front().c_str());

  double value = scroller_.get_vadjustment()->get_value();
  if (kept) {
    const auto found = std::find(dates_.begin(), dates_.end(), kept->first);
    if (found != dates_.end()) value = offsetOf({static_cast<int>(found - dates_.begin()), kept->second});
  }
  canvas_.set_size(static_cast<guint>(std::max(1.0, canvasWidth())), static_cast<guint>(std::ceil(extent())));
  setValue(value);
  updateWindow();
  if (focusedDate) {
    const auto found = std::find(dates_.begin(), dates_.end(), *focusedDate);
    const auto card = found == dates_.end() ? cards_.end() : cards_.find(static_cast<int>(found - dates_.begin()));
    if (card != cards_.end()) card->second->grab_focus();
  }
}

void CalendarListPage::recomputeTops(std::size_t from) {
  tops_.resize(heights_.size() + 1);
  if (from == 0) tops_[0] = 0;
  for (std::size_t i = from; i < heights_.size(); ++i) tops_[i + 1] = tops_[i] + heights_[i];
}

double CalendarListPage::canvasWidth() const {
  double width = canvas_.get_allocated_width();
  if (width <= 1) {
    // Not laid out yet: the window's width, as the first layout will give.
    const auto* window = dynamic_cast<const Gtk::Window*>(get_toplevel());
    width = window ? window->get_allocated_width() : 800;
  }
  return std::max(width, 1.0);
}

double CalendarListPage::cardWidth() const { return std::max(1.0, canvasWidth() - 40 * scaleFactor); }

const ZIDeviviraListEstimate& CalendarListPage::estimate() const {
  if (!estimate_ || estimate_->width() != cardWidth()) {
    estimate_ = std::make_unique<ZIDeviviraListEstimate>(GridSettings::read(), cardWidth());
  }
  return *estimate_;
}

double CalendarListPage::heightOf(const CalendarListItem& item) const {
  return estimate().heightOf(item.lines, item.events, item.date == today_);
}

CalendarListPage::Anchor CalendarListPage::anchorIn(const std::vector<double>& tops, double offset) {
  if (tops.size() < 2) return {};
  // The last entry whose top is at or above the offset, or the next one when that is nearer.
  const auto after = std::upper_bound(tops.begin(), tops.end() - 1, offset);
  std::size_t index = static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, (after - tops.begin()) - 1));
  if (index + 2 < tops.size() && tops[index + 1] - offset < offset - tops[index]) ++index;
  return {static_cast<int>(index), offset - tops[index]};
}

double CalendarListPage::offsetOf(const Anchor& anchor) const {
  if (tops_.empty()) return 0;
  const std::size_t index = std::min(static_cast<std::size_t>(anchor.index), tops_.size() - 1);
  return tops_[index] + anchor.within;
}

void CalendarListPage::setValue(double value) {
  auto adjustment = scroller_.get_vadjustment();
  const double top = std::max(adjustment->get_lower(), adjustment->get_upper() - adjustment->get_page_size());
  const bool was = updating_;
  updating_ = true;
  adjustment->set_value(std::clamp(value, adjustment->get_lower(), top));
  updating_ = was;
}

void CalendarListPage::updateWindow() {
  // Until the page took the controller's entries (rebuild), the heights are of the last.
  if (updating_ || dates_.empty() || heights_.size() != entries().size()) return;
  updating_ = true;
  auto adjustment = scroller_.get_vadjustment();
  const double view = std::max(1.0, adjustment->get_page_size() > 0 ? adjustment->get_page_size()
                                                                     : static_cast<double>(get_allocated_height()));
  const double width = cardWidth();
  // Measuring built cards moves what follows them; a few rounds settle it.
  for (int round = 0; round < 4; ++round) {
    const double value = adjustment->get_value();
    const Anchor anchor = anchorAt(value);
    const int first = anchorAt(std::max(0.0, value - kMarginScreens * view)).index;
    const int last = anchorAt(value + view + kMarginScreens * view).index;
    for (auto it = cards_.begin(); it != cards_.end();) {
      if (it->first < first || it->first > last) {
        delete it->second;
        it = cards_.erase(it);
      } else {
        ++it;
      }
    }
    std::optional<std::size_t> changedFrom;
    for (int i = first; i <= last; ++i) {
      if (cards_.contains(i)) continue;
      const CalendarListItem& entry = *entries()[static_cast<std::size_t>(i)];
      const std::string date = entry.date;
      auto* card = Gtk::make_managed<ZIDeviviraListItem>(cardItem(entry), [this, date] { openDate(date); },
                                                         ZIDeviviraListItem::titleOf(date, today_),
                                                         GridSettings::read());
      cards_.emplace(i, card);
      const double height = std::ceil(card->heightFor(width));
      if (height != heights_[static_cast<std::size_t>(i)]) {
        heights_[static_cast<std::size_t>(i)] = height;
        if (!changedFrom || static_cast<std::size_t>(i) < *changedFrom) changedFrom = static_cast<std::size_t>(i);
      }
    }
    if (!changedFrom) break;
    recomputeTops(*changedFrom);
    canvas_.set_size(static_cast<guint>(std::max(1.0, canvasWidth())), static_cast<guint>(std::ceil(extent())));
    // What was at the top of the view stays there; a slide keeps its own target.
    if (tickId_ == 0) {
      setValue(offsetOf(anchor));
    }
  }
  placeCards();
  updating_ = false;
}

void CalendarListPage::placeCards() {
  const int x = static_cast<int>(std::lround(20 * scaleFactor));
  const int width = static_cast<int>(std::lround(cardWidth()));
  for (auto& [index, card] : cards_) {
    const auto i = static_cast<std::size_t>(index);
    card->set_size_request(width, static_cast<int>(heights_[i]));
    const int y = static_cast<int>(std::lround(tops_[i]));
    if (card->get_parent() == nullptr) {
      canvas_.put(*card, x, y);
      card->show();
    } else {
      canvas_.move(*card, x, y);
    }
  }
}

void CalendarListPage::onCanvasResized(Gtk::Allocation& allocation) {
  if (allocation.get_width() == width_) return;
  width_ = allocation.get_width();
  // The cards' heights follow the width: place them again once this allocation is done.
  lifetime_.idle([this] {
    if (!dates_.empty()) rebuild();
  });
}

std::vector<int> CalendarListPage::builtCards() const {
  std::vector<int> built;
  for (const auto& [index, card] : cards_) built.push_back(index);
  return built;
}

const Gtk::Widget* CalendarListPage::cardAt(int index) const {
  const auto found = cards_.find(index);
  return found == cards_.end() ? nullptr : found->second;
}

void CalendarListPage::jumpToOffset(double offset) {
  // The controller's offsets count the heights it was given, before cards were measured.
  scrollTo(offsetOf(anchorIn(basisTops_, offset)));
}

void CalendarListPage::scrollTo(double value) {
  if (tickId_ != 0) {
    remove_tick_callback(tickId_);
    tickId_ = 0;
  }
  setValue(value);
  updateWindow();
}

void CalendarListPage::showCard(const Gtk::Widget& card) {
  for (const auto& [index, built] : cards_) {
    if (built != &card || static_cast<std::size_t>(index) + 1 >= tops_.size()) continue;
    auto adjustment = scroller_.get_vadjustment();
    const double top = tops_[static_cast<std::size_t>(index)];
    const double bottom = tops_[static_cast<std::size_t>(index) + 1];
    const double value = adjustment->get_value();
    const double page = adjustment->get_page_size();
    // The least move that shows it whole; a card taller than the view shows its top.
    if (top < value || bottom - top > page) {
      scrollTo(top);
    } else if (bottom > value + page) {
      scrollTo(bottom - page);
    }
    return;
  }
}

void CalendarListPage::scrollPages(int pages) {
  auto adjustment = scroller_.get_vadjustment();
  scrollTo(adjustment->get_value() + pages * adjustment->get_page_size() * 0.9);
}

bool CalendarListPage::showsDate(const std::string& date) const {
  const auto found = std::find(dates_.begin(), dates_.end(), date);
  if (found == dates_.end()) return false;
  const auto index = static_cast<std::size_t>(found - dates_.begin());
  if (index + 1 >= tops_.size()) return false;
  const auto adjustment = scroller_.get_vadjustment();
  const double top = adjustment->get_value();
  return tops_[index] < top + adjustment->get_page_size() && tops_[index + 1] > top;
}

void CalendarListPage::animateToOffset(double offset, unsigned ms) {
  if (!get_mapped() || ms == 0) {
    jumpToOffset(offset);
    return;
  }
  if (tickId_ != 0) remove_tick_callback(tickId_);
  // The target is an entry, not a pixel: cards measured on the way move it.
  const Anchor target = anchorIn(basisTops_, offset);
  const double from = scroller_.get_vadjustment()->get_value();
  auto start = std::make_shared<gint64>(-1);
  tickId_ = add_tick_callback([this, from, target, ms, start](const Glib::RefPtr<Gdk::FrameClock>& clock) {
    const gint64 now = clock->get_frame_time();
    if (*start < 0) *start = now;
    const double t = static_cast<double>(now - *start) / (ms * 1000.0);
    const double to = offsetOf(target);
    scroller_.get_vadjustment()->set_value(from + (to - from) * EaseCurve::ease(std::min(t, 1.0)));
    if (t < 1) return true;
    tickId_ = 0;
    setValue(offsetOf(target));
    updateWindow();
    return false;
  });
}

std::string CalendarListPage::shownState() const { return states_.get_visible_child_name(); }

void CalendarListPage::openDate(const std::string& date) {
  g_debug("home list opens %s", date.c_str());
  ZIDeviviraEditorEntry::showCard(date);
}

}  // namespace moravin
