#include "modules/home/views/zidevivira/zi_devivira_page.h"

#include <gtkmm/window.h>

#include <cmath>

#include "components/common/focus_ring.h"
#include "components/common/scroll_reveal.h"
#include "components/dialog/dialog_util.h"
#include "init/constants.h"
#include "modules/home/views/zidevivira/first_paint_trace.h"
#include "modules/home/views/zidevivira/rules/editor_card_placement.h"
#include "modules/home/views/zidevivira/zi_devivira_editor_entry.h"
#include "modules/home/views/zidevivira/zi_devivira_helper.h"
#include "res/language/language_service.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_colors.h"
#include "services/auth/sub_account_service.h"
#include "services/calendar/calendar_config_service.h"
#include "services/calendar/calendar_data_service.h"
#include "services/calendar/calendar_event_service.h"
#include "services/calendar/calendar_grid_helper.h"
#include "services/calendar/calendar_service.h"
#include "services/calendar/calendar_string_helper.h"
#include "services/calendar/record_stamp.h"
#include "services/calendar/stored_calendar_data_context.h"
#include "utils/logger.h"

namespace moravin {

namespace {

constexpr unsigned kCardBarrierArgb = 0x20000000;
// A press that moves further than this before its release is a drag or a scroll, not a tap.
constexpr double kTapSlop = 8;

std::vector<ZIDeviviraGrid::WeekName> weekNamesOf(int columns) {
  const CalendarConfigService* config = CalendarConfigService::maybe();
  std::vector<ZIDeviviraGrid::WeekName> names;
  for (int i = 0; i < columns; ++i) {
    const bool breakDay = config != nullptr && config->isBreakDayOfWeek(CalendarStringHelper::getWeek(i));
    names.push_back({CalendarStringHelper::getWeekName(i), breakDay});
  }
  return names;
}

// Shared by every page: the pager's pages are neighbours, whose events a kept wider
// window already holds.
EventWindowCache& pageWindows() {
  static EventWindowCache windows;
  return windows;
}

}  // namespace

ZIDeviviraPage::ZIDeviviraPage(int monthOffset, std::optional<double> headerHeight)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      monthOffset_(monthOffset),
      headerHeight_(headerHeight.value_or(30 * scaleFactor)),
      settings_(GridSettings::read()) {
  get_style_context()->add_class("zidevivira-page");
  header_.set_size_request(-1, static_cast<int>(std::lround(headerHeight_)));
  header_.signal_draw().connect(sigc::mem_fun(*this, &ZIDeviviraPage::onHeaderDraw));
  table_.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
  table_.signal_draw().connect(sigc::mem_fun(*this, &ZIDeviviraPage::onTableDraw));
  table_.signal_button_press_event().connect(sigc::mem_fun(*this, &ZIDeviviraPage::onPress));
  table_.signal_button_release_event().connect(sigc::mem_fun(*this, &ZIDeviviraPage::onRelease));
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.set_vexpand(true);
  scroller_.set_hexpand(true);
  scroller_.add(table_);
  scroller_.signal_size_allocate().connect(sigc::mem_fun(*this, &ZIDeviviraPage::onScrollerResized));
  pack_start(header_, false, false);
  pack_start(scroller_, true, true);
  buildGrid(nullptr);
  // A theme switch (or a new tint) changes the palette the cells are drawn in.
  lifetime_.add(ThemeService::getInstance().signalRebuild().connect([this] { refresh(); }));
  show_all_children();
}

ZIDeviviraPage::~ZIDeviviraPage() = default;

void ZIDeviviraPage::setMonthOffset(int monthOffset) {
  if (monthOffset == monthOffset_) return;
  monthOffset_ = monthOffset;
  initData();
}

void ZIDeviviraPage::refresh() { initData(); }

void ZIDeviviraPage::on_map() {
  Gtk::Box::on_map();
  initData();
}

void ZIDeviviraPage::initData() {
  CalendarService* service = CalendarService::maybe();
  if (service == nullptr) return;
  // A newer load replaces an older one still waiting for its page.
  loadLifetime_.clear();
  std::string error;
  if (!service->initPageCacheOffset({monthOffset_}, loadLifetime_.wrap<>([this] { onPageReady(); }), &error)) {
    Logger::warning("grid", "page {} not built: {}", monthOffset_, error);
  }
}

void ZIDeviviraPage::onPageReady() {
  const CalendarService* service = CalendarService::maybe();
  const std::shared_ptr<const CalendarPageCache> page = service ? service->getPageCache(monthOffset_) : nullptr;
  // Not cached (a build still running): keep what is shown; the next load tries again.
  if (!page) return;
  settings_ = GridSettings::read();
  try {
    buildGrid(page.get());
  } catch (const std::exception& e) {
    // Nothing may escape into the toolkit's callback: show the page without its data.
    Logger::error("grid", "page {} not shown: {}", monthOffset_, e.what());
    buildGrid(nullptr);
  }
  layOutRows();
  if (focusMarked_) scrollToFocus();
  table_.queue_draw();
  header_.queue_draw();
}

void ZIDeviviraPage::buildGrid(const CalendarPageCache* page) {
  const int rows = page ? page->rowCount : 0;
  const int columns = page ? page->columnCount : 0;
  if (grid_) {
    // The old table (a busy page holds thousands of entries) is freed after the new one
    // is on screen.
    std::shared_ptr<ZIDeviviraGrid> old = std::move(grid_);
    lifetime_.idle([old] {});
  }
  grid_ = std::make_unique<ZIDeviviraGrid>(rows, columns, settings_, layouts_);
  shownEvents_ = 0;
  weekNames_ = weekNamesOf(page ? grid_->columns() : 7);
  if (!page) return;

  const CalendarDataService* data = CalendarDataService::maybe();
  const CalendarEventService* eventService = CalendarEventService::maybe();
  const CalendarConfigService* config = CalendarConfigService::maybe();
  CalendarGridHelper::PageItems items;
  if (data) items = CalendarGridHelper::getPageCacheItems(*page, *data);
  CalendarGridHelper::PageEvents events;
  if (eventService) {
    CalendarGridHelper::EventInput input;
    SubAccountService* subAccounts = SubAccountService::maybe();
    input.subUid = subAccounts ? subAccounts->currentSubAccount() : 0;
    input.mapEvent = &eventService->mapEvent();
    input.index = &eventService->eventIndex();
    input.workdays = config ? config->getWorkdays() : std::vector<int>{1, 2, 3, 4, 5};
    input.options = CalendarListHelper::Options::capture(StoredCalendarDataContext::shared());
    input.pageCache = std::shared_ptr<const CalendarPageCache>(page, [](const CalendarPageCache*) {});
    input.windows = &pageWindows();
    input.revision = eventService->revision();
    events = CalendarGridHelper::getPageCacheEvents(input);
  }

  shownEvents_ = 0;
  for (auto& [key, list] : events) {
    std::erase(list, nullptr);
    shownEvents_ += list.size();
  }
  const auto shownEvents = std::make_shared<const CalendarGridHelper::PageEvents>(std::move(events));
  const std::string language = LanguageService::getInstance().getZQLanguageCode();
  for (int r = 0; r < grid_->rows(); ++r) {
    for (int c = 0; c < grid_->columns(); ++c) {
      const CalendarCell* cell = page->getCalendarCell(r, c);
      if (cell == nullptr) continue;
      const std::string key = cell->make();
      std::shared_ptr<ItemTable> item;
      if (const auto* found = items.find(key)) item = *found;
      if (!item && data) item = data->getItemByDate(key);
      if (!item) item = std::make_shared<ItemTable>();

      ZIDeviviraCell::Input in;
      in.dateKey = key;
      in.cellType = static_cast<int>(cell->eCellType);
      in.caption = cell->caption.value_or("");
      in.lunarText = cell->lunarText.value_or("");
      in.alternateType = static_cast<int>(cell->eAlternateType);
      in.holidayType = cell->holidayType;
      in.bgColor = item->it_bgcolor.value_or("");
      in.content = item->it_content.value_or("");
      in.isCurrentMonth = ZIDeviviraHelper::isCurrentMonth(monthOffset_, cell->nMonth);
      in.languageCode = language;
      std::vector<std::string> eventTexts;
      if (const auto* list = shownEvents->find(key)) {
        in.events.count = list->size();
        // The page's events stay with the cells that read them.
        in.events.at = [shownEvents, list, key](std::size_t i) {
          const EventTable& event = *(*list)[i];
          ZIDeviviraCell::Event e;
          e.content = event.ev_content.value_or("");
          e.type = static_cast<int>(event.ev_type.value_or(1));
          e.subscribed = event.ev_subs && !event.ev_subs->empty();
          e.completed = event.info.isCompleteDate(key);
          return e;
        };
        // Only full display measures an entry by its text.
        eventTexts.resize(list->size());
        if (settings_.cellFullDisplay) {
          for (std::size_t i = 0; i < list->size(); ++i) eventTexts[i] = (*list)[i]->ev_content.value_or("");
        }
      }
      auto entries = ZIDeviviraRowHeights::cellEntries(std::move(eventTexts), in.content, settings_.cellShowIndex,
                                                       settings_.showEventIcon);
      grid_->setCell(r, c, std::make_unique<ZIDeviviraCell>(std::move(in), settings_), std::move(entries));
    }
  }
}

void ZIDeviviraPage::layOutRows() {
  if (!grid_) return;
  // The table fills what the weekday band leaves of the page.
  const double width = scroller_.get_allocated_width();
  const double available = scroller_.get_allocated_height();
  if (width <= 1 || available <= 1) return;
  grid_->layOutRows(width, available);
  table_.set_size_request(-1, static_cast<int>(std::ceil(grid_->height())));
  // Where the last week ends in the window (the table scrolled to its top) and where the
  // view that scrolls it ends, for the end-to-end checks of small windows.
  int x = 0, y = 0;
  if (Gtk::Widget* window = scroller_.get_toplevel();
      window != nullptr && scroller_.translate_coordinates(*window, 0, 0, x, y)) {
    Logger::debug("grid", "page {}: {} weeks end at {}, their view at {}, in a window {} high", monthOffset_,
                  grid_->rows(), y + static_cast<int>(std::ceil(grid_->height())), y + static_cast<int>(available),
                  window->get_allocated_height());
  }
}

void ZIDeviviraPage::onScrollerResized(Gtk::Allocation& allocation) {
  if (allocation.get_width() == width_ && allocation.get_height() == height_) return;
  width_ = allocation.get_width();
  height_ = allocation.get_height();
  // New constraints are new inputs: load again, after this allocation has finished.
  lifetime_.idle([this] { initData(); });
}

bool ZIDeviviraPage::onHeaderDraw(const Cairo::RefPtr<Cairo::Context>& cr) {
  ZIDeviviraGrid::drawWeekBand(cr->cobj(), header_.get_allocated_width(), header_.get_allocated_height(), weekNames_,
                               settings_);
  return true;
}

bool ZIDeviviraPage::onTableDraw(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (!grid_) return true;
  if (shownEvents_ > 0) FirstPaintTrace::process().drawn(table_);
  cairo_t* target = cr->cobj();
  if (cairo_surface_get_type(cairo_get_target(target)) == CAIRO_SURFACE_TYPE_IMAGE) {
    grid_->draw(target, table_.get_allocated_width());
    drawFocusMark(target);
    return true;
  }
  // On a window's (X server) surface every small mask and glyph run is a round trip: the
  // cells are painted in memory and the painted area is sent once. The memory is the one
  // the window's surface offers for this (shared with the server where it can be): a plain
  // image was converted pixel by pixel on the way, which cost more than the cells' drawing.
  // Cairo's contract for either kind is a surface whose pixels all start at 0
  // (transparent), shared memory reused from an earlier frame included, so nothing is
  // cleared here: the cells paint only what they cover.
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  cairo_clip_extents(target, &x1, &y1, &x2, &y2);
  x1 = std::floor(x1);
  y1 = std::floor(y1);
  const int width = static_cast<int>(std::ceil(x2 - x1));
  const int height = static_cast<int>(std::ceil(y2 - y1));
  if (width <= 0 || height <= 0) return true;
  double sx = 1, sy = 1;
  cairo_surface_get_device_scale(cairo_get_target(target), &sx, &sy);
  const int pixelWidth = static_cast<int>(std::ceil(width * sx));
  const int pixelHeight = static_cast<int>(std::ceil(height * sy));
  cairo_surface_t* canvas =
      cairo_surface_create_similar_image(cairo_get_target(target), CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight);
  if (cairo_surface_status(canvas) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(canvas);
    canvas = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight);
  }
  cairo_surface_set_device_scale(canvas, sx, sy);
  cairo_surface_set_device_offset(canvas, -x1 * sx, -y1 * sy);
  cairo_t* memory = cairo_create(canvas);
  cairo_rectangle(memory, x1, y1, width, height);
  cairo_clip(memory);
  grid_->draw(memory, table_.get_allocated_width());
  cairo_destroy(memory);
  cairo_save(target);
  cairo_set_source_surface(target, canvas, 0, 0);
  cairo_paint(target);
  cairo_restore(target);
  cairo_surface_destroy(canvas);
  drawFocusMark(target);
  return true;
}

bool ZIDeviviraPage::onPress(GdkEventButton* event) {
  if (event->button != 1 || event->type != GDK_BUTTON_PRESS) return false;
  pressAt_ = std::make_pair(event->x, event->y);
  return true;
}

bool ZIDeviviraPage::onRelease(GdkEventButton* event) {
  if (event->button != 1 || !pressAt_) return false;
  const auto [x0, y0] = *pressAt_;
  pressAt_.reset();
  if (std::hypot(event->x - x0, event->y - y0) > kTapSlop * scaleFactor || !grid_) return false;
  if (auto hit = grid_->hit(event->x, event->y, table_.get_allocated_width())) openHit(*hit);
  return true;
}

bool ZIDeviviraPage::openCell(int row, int column) {
  if (!grid_ || !grid_->cell(row, column)) return false;
  const double width = table_.get_allocated_width();
  double top = 0;
  for (int r = 0; r < row; ++r) top += grid_->rowHeight(r);
  // The middle of the cell, as a tap there would find it.
  const double x = (grid_->columnLeft(column, width) + grid_->columnRight(column, width)) / 2;
  const auto hit = grid_->hit(x, top + grid_->rowHeight(row) / 2, width);
  return hit && openHit(*hit);
}

std::optional<std::pair<int, int>> ZIDeviviraPage::cellOf(const std::string& dateKey) const {
  if (!grid_ || dateKey.empty()) return std::nullopt;
  for (int r = 0; r < grid_->rows(); ++r) {
    for (int c = 0; c < grid_->columns(); ++c) {
      const ZIDeviviraCell* cell = grid_->cell(r, c);
      if (cell != nullptr && !cell->blank() && cell->dateKey() == dateKey) return std::pair{r, c};
    }
  }
  return std::nullopt;
}

std::optional<std::pair<int, int>> ZIDeviviraPage::focusCell() const {
  if (auto at = cellOf(focusKey_)) return at;
  if (!grid_) return std::nullopt;
  // Today when it is one of the page's own days, else the page's first own day: a
  // neighbouring month's days shown before it (today among them) belong to another page.
  const CalendarService* service = CalendarService::maybe();
  const auto page = service ? service->getPageCache(monthOffset_) : nullptr;
  const auto own = [&](int r, int c) {
    const CalendarCell* pageCell = page ? page->getCalendarCell(r, c) : nullptr;
    return pageCell != nullptr && ZIDeviviraHelper::isCurrentMonth(monthOffset_, pageCell->nMonth);
  };
  const std::string today =
      RecordStamp::dayText(std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(RecordClock::now())});
  if (auto at = cellOf(today); at && own(at->first, at->second)) return at;
  std::optional<std::pair<int, int>> first;
  for (int r = 0; r < grid_->rows(); ++r) {
    for (int c = 0; c < grid_->columns(); ++c) {
      const ZIDeviviraCell* cell = grid_->cell(r, c);
      if (cell == nullptr || cell->blank()) continue;
      if (own(r, c)) return std::pair{r, c};
      if (!first) first = std::pair{r, c};
    }
  }
  return first;
}

void ZIDeviviraPage::setFocusDay(std::string dateKey, bool marked) {
  if (dateKey == focusKey_ && marked == focusMarked_) return;
  focusKey_ = std::move(dateKey);
  focusMarked_ = marked;
  if (marked) scrollToFocus();
  table_.queue_draw();
}

std::string ZIDeviviraPage::focusDay() const {
  const auto at = focusCell();
  return at ? grid_->cell(at->first, at->second)->dateKey() : std::string();
}

bool ZIDeviviraPage::openFocusDay() {
  const auto at = focusCell();
  return at && openCell(at->first, at->second);
}

void ZIDeviviraPage::scrollToFocus() {
  const auto at = focusCell();
  if (!at) return;
  double top = 0;
  for (int r = 0; r < at->first; ++r) top += grid_->rowHeight(r);
  const double bottom = top + grid_->rowHeight(at->first);
  const int y = static_cast<int>(std::floor(top));
  ScrollReveal::reveal(table_, Gdk::Rectangle(0, y, table_.get_allocated_width(),
                                              static_cast<int>(std::ceil(bottom)) - y));
}

void ZIDeviviraPage::drawFocusMark(cairo_t* cr) {
  if (!focusMarked_) return;
  const auto at = focusCell();
  if (!at) return;
  const double width = table_.get_allocated_width();
  double top = 0;
  for (int r = 0; r < at->first; ++r) top += grid_->rowHeight(r);
  // The ring every control shows, inside the cell's lines; today's badge and the day
  // colours stay readable within it.
  const double inset = 1 * scaleFactor;
  const double left = grid_->columnLeft(at->second, width) + inset;
  const double right = grid_->columnRight(at->second, width) - inset;
  const double bottom = top + grid_->rowHeight(at->first) - inset;
  top += inset;
  const Cairo::RefPtr<Cairo::Context> context(new Cairo::Context(cr, /*has_reference=*/false));
  FocusRing::paint(context, left, top, right - left, bottom - top, FocusRing::kCellRadius * scaleFactor);
}

bool ZIDeviviraPage::openHit(const ZIDeviviraGrid::Hit& hit) {
  ZIDeviviraCell* cell = grid_ ? grid_->cell(hit.row, hit.column) : nullptr;
  if (cell == nullptr || cell->blank()) return false;
  // Where the cell is in the window; a cell that is not laid out opens nothing.
  Gtk::Widget* window = table_.get_toplevel();
  int x = 0;
  int y = 0;
  if (window == nullptr || !table_.get_realized() ||
      !table_.translate_coordinates(*window, static_cast<int>(hit.x), static_cast<int>(hit.y), x, y)) {
    return false;
  }
  const double side = 400 * scaleFactor;
  const EditorCardPlacement::Origin origin =
      EditorCardPlacement::place({static_cast<double>(x), static_cast<double>(y), hit.width, hit.height},
                                 window->get_allocated_width(), window->get_allocated_height(), side);
  ZIDeviviraEditorEntry::Editor editor = ZIDeviviraEditorEntry::open(cell->dateKey());
  DialogPositionOptions options;
  options.backgroundColor = Rgba::fromArgb(kCardBarrierArgb);
  options.outsideMayClose = std::move(editor.saveData);
  DialogUtil::showPositionDialog(editor.widget, side, origin.left, origin.top, side, std::move(options));
  opened_.emit(cell->dateKey());
  return true;
}

}  // namespace moravin
