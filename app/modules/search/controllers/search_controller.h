// The search dialog's state: the query field's text and focus, the day items and events
// the data services hold, and the results of the last search. Searching runs in memory
// over those lists only. A change notice of a data service re-reads its list and redraws
// the results as they are, with the records' current text, without searching again; a
// settings notice only redraws. The results share the services' record objects. No GTK;
// UI thread.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/controller.h"
#include "framework/focus_node.h"
#include "framework/text_editing_controller.h"
#include "services/calendar/usermodel/event_table.h"
#include "services/calendar/usermodel/item_table.h"

namespace moravin {

class CalendarConfigService;
class CalendarDataService;
class CalendarEventService;

class SearchController final : public Controller {
 public:
  // The services to read; nullptr: the registered one (none registered: no records, or
  // for the settings no listener).
  struct Deps {
    CalendarDataService* items = nullptr;
    CalendarEventService* events = nullptr;
    CalendarConfigService* config = nullptr;
  };

  SearchController();
  explicit SearchController(Deps deps);

  [[nodiscard]] const std::shared_ptr<TextEditingController>& queryController() const { return query_; }
  [[nodiscard]] const std::shared_ptr<FocusNode>& queryFocus() const { return focus_; }

  // Recomputes both result lists from the query's text, then update(). The key is the
  // trimmed, lower-cased query; an empty key finds nothing. Day items whose text holds
  // the key, latest date first; events of kind 2 by time of day, then kind 1 and kind 3
  // each by text; other kinds are left out.
  void search();

  // The query as typed at the last search, trimmed (what the cards mark).
  [[nodiscard]] const std::string& shownQuery() const { return shownQuery_; }
  [[nodiscard]] const std::vector<std::shared_ptr<ItemTable>>& itemResults() const { return itemResults_; }
  [[nodiscard]] const std::vector<std::shared_ptr<EventTable>>& eventResults() const { return eventResults_; }
  [[nodiscard]] bool empty() const { return itemResults_.empty() && eventResults_.empty(); }

  // The date of a day-item id: "zqcal_mdays_" and eight digits of a real date, nothing
  // else. None for any other id (sync can bring one).
  [[nodiscard]] static std::optional<std::chrono::year_month_day> dateOf(std::string_view uniqueId);

 protected:
  void onInit() override;
  void onClose() override;

 private:
  [[nodiscard]] CalendarDataService* itemService() const;
  [[nodiscard]] CalendarEventService* eventService() const;
  void loadItems();
  void loadEvents();

  Deps deps_;
  std::shared_ptr<TextEditingController> query_ = std::make_shared<TextEditingController>();
  std::shared_ptr<FocusNode> focus_ = std::make_shared<FocusNode>();
  std::vector<std::shared_ptr<ItemTable>> allItems_;
  std::vector<std::shared_ptr<ItemTable>> itemResults_;
  std::vector<std::shared_ptr<EventTable>> allEvents_;
  std::vector<std::shared_ptr<EventTable>> eventResults_;
  std::string shownQuery_;
};

}  // namespace moravin
