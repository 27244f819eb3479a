// The home tab's menu button ("iconvList") and its popup menu: search, sub-accounts, the
// switch between month grid and agenda list, and the calendar settings. A chosen entry
// closes the popup first and acts 100 ms later (the view switch after 1 ms); actions still waiting
// when the tab closes are dropped. UI thread.
#pragma once

#include <gtkmm/button.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/lifetime.h"
#include "framework/ui/dialog_host.h"

namespace moravin {

class HomeMenu final : public Gtk::Button {
 public:
  // One entry as shown: image key, translation key, delay before its action.
  struct Entry {
    std::string image;
    std::string label;
    unsigned delayMs;
    std::function<void()> action;
  };

  // `actions` holds the delayed actions: the tab's, so that they outlive a rebuilt title
  // row and die with the tab.
  HomeMenu(std::function<void()> onSearch, std::function<void()> onSubAccount, std::function<void()> onSettings,
           Lifetime& actions);
  ~HomeMenu() override;

  // The four entries for the current view mode (read when the popup opens).
  [[nodiscard]] std::vector<Entry> entries() const;
  // Opens the popup below the button; true when it opened.
  bool open();
  [[nodiscard]] bool isOpen() const { return popup_ != 0; }
  // Picks entry `index` of the open popup as a tap does.
  void choose(std::size_t index);

  // The label that decides the widest width: the most characters (UTF-8), the first of
  // equal lengths winning.
  [[nodiscard]] static std::string longestLabel(const std::vector<std::string>& labels);
  // The popup's width for the width its content asks: at least `minWidth`, at most
  // `minWidth` plus the longest label's width.
  [[nodiscard]] static double menuWidth(double minWidth, double longestLabelWidth, double contentWidth);
  // The translation keys the width rule measures, also those of entries not shown.
  static const std::vector<std::string>& widthKeys();

 private:
  std::function<void()> onSearch_;
  std::function<void()> onSubAccount_;
  std::function<void()> onSettings_;
  // Runs entry `index`'s action after its delay (the popup has closed).
  void act(std::size_t index);

  std::vector<Entry> shown_;
  DialogHost::Id popup_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // the popup's callbacks check it
  Lifetime& actions_;
};

}  // namespace moravin
