// State the home tab's title row and its two pages share: the month pager's page relative
// to today's page, whether the grid or the agenda list is shown (and the two-page pager's
// page that follows it), and the sub-account named in the title row. Registered by each
// new home page in place of one an earlier page left. UI thread; no GTK here.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <sigc++/signal.h>

#include "framework/controller.h"
#include "framework/registry.h"
#include "framework/rx.h"
#include "services/auth/sub_account.h"
#include "services/calendar/usermodel/record_clock.h"

namespace moravin {

class HomeController final : public Controller, public Registered<HomeController> {
 public:
  // Replacements for what the tab asks of other parts of the program (tests); an empty
  // hook uses the running service.
  struct Hooks {
    std::function<void()> requestSubAccountList;  // default: SubAccountService's request
    std::function<void()> rebuildMain;            // default: the main window controller's update
  };
  static Hooks& hooks();

  static constexpr int kGridPage = 0;
  static constexpr int kListPage = 1;

  // Page of the month pager relative to today's page.
  Rx<int> pageOffset{0};
  // True while the month pager is shown, false while the agenda list is.
  Rx<bool> isGrid{true};
  // The sub-account named on the title row's button; none hides the button.
  std::optional<SubAccount> homeSubAccount;

  // The two-page pager's page: kGridPage or kListPage. It moves without animation.
  [[nodiscard]] int pagerPage() const { return pagerPage_; }
  [[nodiscard]] sigc::signal<void(int)>& signalPagerPage() { return pagerPageChanged_; }

  // Shows a date: in the list, scrolls to today whatever the date; in the grid, moves the
  // pager to the date's page unless today's page is shown and the date is today.
  void jump2Page(LocalDateTime date);
  // The sub-account button's sub-account from the service's list, or a request for the list.
  void updateSubAccountList();
  // The month pager's page-changed callback.
  void onPageChanged(int offset);

  // Title row: the today button shows in the list and on every grid page but today's.
  [[nodiscard]] bool showTodayButton() const { return !isGrid() || pageOffset() != 0; }
  // The date the title's month picker shows: the date of the page at pageOffset (built
  // when not cached), else today.
  [[nodiscard]] std::chrono::year_month_day titleDate() const;
  // The sort button: flips "calendar_list_sort_down" and re-sorts the list from its top.
  void toggleListSort();
  // The view-mode item of the home menu: list in grid mode, grid in list mode.
  void switchViewMode();

 protected:
  void onInit() override;

 private:
  void followViewMode();

  int pagerPage_ = kGridPage;
  sigc::signal<void(int)> pagerPageChanged_;
};

}  // namespace moravin
