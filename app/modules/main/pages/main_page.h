// The main window shell ("/"): the side bar (avatar, four tabs, phone and settings
// buttons) beside the four tab pages. Rebuilt on every update of MainController.
// Asks before the window closes; coming back to the front looks at the day. UI thread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/stack.h>

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "framework/lifetime.h"
#include "framework/ui/widget_disposer.h"
#include "utils/platform/window_manager.h"

namespace moravin {

class MainController;

class MainPage final : public Gtk::Box, public WindowListener {
 public:
  MainPage();
  ~MainPage() override;

  // The tab pages; until their screens exist each is an empty page.
  using TabFactory = std::function<Gtk::Widget*(int index)>;
  static void setTabFactory(TabFactory factory);

  // Builds the settings dialog's content at a route; until the settings screens exist
  // the dialog opens empty.
  using SettingsOpener = std::function<Gtk::Widget*(const std::string& initialRoute)>;
  static void setSettingsOpener(SettingsOpener opener);
  // Opens the settings dialog (600 wide, barrier black at alpha 48) at a route; none
  // opens its default page.
  static void openSettings(const std::optional<std::string>& initialRoute);

  // What the caption's close button asks for: the root's close confirmation, handed in
  // by the root so this page knows nothing above the screens.
  static void setCloseConfirmer(std::function<void()> confirmer);

  void onWindowEvent(const std::string& eventName) override;
  // Application resumed: reopen the socket, and the day clock looks whether the local day
  // changed (a new day refreshes the calendar service's today, which the screens follow).
  void onResumed();

  // The caption's close button: the root's close confirmation.
  void confirmClose();

  // The named colour a side-bar picture is tinted with: "primary" for the selected tab,
  // "iconBorderGray" for the others and the two buttons in dark mode, none (nullptr) in light.
  [[nodiscard]] static const char* sideBarTint(bool selected, bool dark);

  // The side bar's buttons, top to bottom, each reached by Tab and pressed by Enter or
  // Space as by a click; their widget names, `tab` for the tab buttons.
  enum class SideBarItem { avatar, tab, phone, settings };
  [[nodiscard]] static std::string sideBarItemName(SideBarItem item, int tab = 0);

 protected:
  void on_map() override;

 private:
  void rebuild();
  // Makes tab `index`'s page in its holder the first time the tab is shown.
  void ensureTab(int index);
  void rebuildSideBar();
  Gtk::Widget* tabButton(int index, const char* image, const char* imageAct);

  MainController* controller_ = nullptr;
  Gtk::Box sideBar_;
  // The side bar is rebuilt from a tap on one of its own buttons.
  WidgetDisposer sideBarDisposer_{sideBar_};
  Gtk::Stack pages_;
  // One holder per tab in the stack; a tab's page is made when the tab first shows, so a
  // start builds (and sorts the records of) the selected tab alone.
  static constexpr int kTabPages = 4;
  std::array<Gtk::Box*, kTabPages> tabHolders_{};
  std::array<bool, kTabPages> tabBuilt_{};
  bool mappedOnce_ = false;
  std::string avatarUrl_;  // the picture address the side bar was built with
  Lifetime lifetime_;
};

}  // namespace moravin
