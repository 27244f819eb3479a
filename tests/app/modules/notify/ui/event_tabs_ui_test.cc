// The countdown and reminder tabs on real widgets over temporary boxes: cards and their
// texts, a tap opening the kind's editor, the edit mode with its delete badge and alert,
// the empty state. Screenshots go to MORAVIN_SHOTS_DIR when it is set.
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/stack.h>
#include <gtkmm/window.h>

#include <algorithm>

#include <fmt/format.h>

#include "app/modules/home/ui/event_ui_fixture.h"
#include "components/common/loading_empty2.h"
#include "fakes/fake_sync_service.h"
#include "modules/countdown/pages/countdown_page.h"
#include "modules/countdown/views/countdown_item.h"
#include "modules/home/pages/editor_countdown_page.h"
#include "modules/home/pages/editor_notify_page.h"
#include "components/textfield/borderless_text_field.h"
#include "modules/notify/pages/notify_page.h"
#include "modules/notify/views/notify_item.h"
#include "res/language/language_service.h"
#include "res/theme/gtk/theme_css_bridge.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_colors.h"
#include "res/theme/zq_images.h"
#include "support/find_named.h"
#include "support/keys.h"
#include "support/main_loop.h"
#include "support/scoped_time_zone.h"

namespace moravin::test {
namespace {

class EventTabsTest : public EventUiTest {
 protected:
  // `count` one-off reminders on one day, a minute apart, stored as one save.
  void seedReminders(std::size_t count) {
    std::vector<std::shared_ptr<EventTable>> events;
    for (std::size_t i = 0; i < count; ++i) {
      auto e = makeEvent(fmt::format("r{:04d}", i), 2, fmt::format("Reminder {}", i), "2024-03-21",
                         R"({"FREQ":"DAILY","COUNT":1})");
      e->set_ev_reminder(fmt::format(R"({{"h":{},"m":{}}})", i / 60 % 24, i % 60));
      events.push_back(e);
    }
    service_->updateAndSaveEvents(events);
    pumpPending();
  }
  void TearDown() override {
    if (host_) {
      while (host_->closeTop()) {
      }
    }
    pumpPending();
    window_.reset();
    pumpPending();
    Registry::instance().remove<CountdownController>(true);
    Registry::instance().remove<NotifyController>(true);
    EventUiTest::TearDown();
  }
  // The cards in list order (a grid hands out its children newest first).
  template <class T>
  static std::vector<T*> cards(Gtk::Widget* page) {
    auto found = findAll<T>(page);
    std::reverse(found.begin(), found.end());
    return found;
  }

  template <class Page>
  Page& show() {
    auto* page = Gtk::make_managed<Page>();
    overlay_->add(*page);
    window_->show_all();
    EXPECT_TRUE(pumpUntil([&] { return page->get_allocated_height() > 100; }));
    pumpFor(std::chrono::milliseconds{250});
    return *page;
  }
};

TEST_F(EventTabsTest, CountdownCardsOpenTheEditorAndDeleteInEditMode) {
  service_->updateAndSaveEvent(
      makeEvent("exam", 3, "Exam", "2024-03-25", R"({"FREQ":"DAILY","COUNT":1})"));
  auto party = makeEvent("party", 3, "Party", "2024-03-19", R"({"FREQ":"DAILY","COUNT":1})");
  party->set_ev_info(R"({"COUNTDOWNTYPE":9})");
  service_->updateAndSaveEvent(party);
  auto& page = show<CountdownPage>();
  auto items = cards<CountdownItem>(&page);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]->countText(), "5" + LanguageService::tr("countdownDays"));
  EXPECT_EQ(items[1]->countText(), LanguageService::tr("countdownPassed") + "1" + LanguageService::tr("countdownDays"));
  EXPECT_EQ(CountdownItem::kindOf(*party), ECountdownType::birthday);
  EXPECT_EQ(page.shownColumns(), 3);
  snap("tab_countdown_light_en");

  // The open tab follows a language switch.
  LanguageService::getInstance().updateLanguage("zh_CN");
  ASSERT_TRUE(pumpUntil([&] {
    auto shown = cards<CountdownItem>(&page);
    return shown.size() == 2 && shown[0]->countText() == "5" + LanguageService::tr("countdownDays");
  }));
  EXPECT_NE(LanguageService::tr("countdownDays"), "countdownDays");
  snap("tab_countdown_light_zh");
  LanguageService::getInstance().updateLanguage("en");
  ASSERT_TRUE(pumpUntil([&] { return cards<CountdownItem>(&page).size() == 2; }));
  items = cards<CountdownItem>(&page);

  items[0]->tap();
  ASSERT_TRUE(pumpUntil([&] { return !findAll<EditorCountdownPage>(host_->topLayer()).empty(); }));
  EXPECT_EQ(findAll<EditorCountdownPage>(host_->topLayer())[0]->controller().editorDate, "2024-03-25");
  host_->closeTop();
  pumpPending();

  items[0]->longPress();
  ASSERT_TRUE(pumpUntil([&] { return page.controller().editMode(); }));
  pumpPending();
  items = cards<CountdownItem>(&page);
  ASSERT_NE(items[0]->deleteBadge(), nullptr);
  items[0]->tap();  // nothing in edit mode
  pumpPending();
  EXPECT_EQ(host_->count(), 0u);
  snap("tab_countdown_edit_mode");
  static_cast<Gtk::Button*>(items[0]->deleteBadge())->clicked();
  ASSERT_EQ(host_->count(), 1u);
  auto buttons = findAll<Gtk::Button>(host_->topLayer());
  Gtk::Button* confirm = nullptr;
  for (auto* b : buttons) {
    for (auto* l : findAll<Gtk::Label>(b)) {
      if (l->get_text() == LanguageService::tr("confirm")) confirm = b;
    }
  }
  ASSERT_NE(confirm, nullptr);
  confirm->clicked();
  pumpPending();
  EXPECT_EQ(service_->getEventByUniqueId("exam")->ev_status, 2);
  EXPECT_EQ(sync_->requests.size(), 1u);
  ASSERT_TRUE(pumpUntil([&] { return findAll<CountdownItem>(&page).size() == 1; }));
  EXPECT_TRUE(page.onBackKey());
  EXPECT_FALSE(page.controller().editMode());
  EXPECT_FALSE(page.onBackKey());
}

// The countdown tab by keys: Tab reaches a card and Enter opens its editor. When the
// editor closes and a change of the list builds the tab again, the keyboard stays where
// it came back to: on the card, or on the add button.
TEST_F(EventTabsTest, CountdownTabByKeysKeepsTheKeyboardThroughItsRebuilds) {
  service_->updateAndSaveEvent(makeEvent("exam", 3, "Exam", "2024-03-25", R"({"FREQ":"DAILY","COUNT":1})"));
  auto& page = show<CountdownPage>();
  focusWindow(*window_);
  auto focusedCard = [&]() -> CountdownItem* {
    Gtk::Widget* focus = window_->get_focus();
    for (CountdownItem* card : cards<CountdownItem>(&page)) {
      if (focus != nullptr && focus->is_ancestor(*card)) return card;
    }
    return nullptr;
  };
  auto editorOpen = [&] {
    return host_->topLayer() != nullptr && !findAll<EditorCountdownPage>(host_->topLayer()).empty();
  };
  int trips = 0;
  auto changeTheList = [&] {
    const std::string id = "trip" + std::to_string(++trips);
    service_->updateAndSaveEvent(makeEvent(id.c_str(), 3, "Trip", "2024-04-25", R"({"FREQ":"DAILY","COUNT":1})"));
    const std::size_t shown = static_cast<std::size_t>(trips) + 1;
    EXPECT_TRUE(pumpUntil([&] { return cards<CountdownItem>(&page).size() == shown; }));
    pumpPending();
  };

  for (int i = 0; i < 30 && focusedCard() == nullptr; ++i) sendKey(*window_, GDK_KEY_Tab);
  ASSERT_NE(focusedCard(), nullptr) << "Tab never reached the card";
  sendKey(*window_, GDK_KEY_Return);
  ASSERT_TRUE(pumpUntil(editorOpen)) << "Enter on the card opened no editor";
  host_->closeTop();
  ASSERT_NE(focusedCard(), nullptr);
  changeTheList();
  EXPECT_NE(focusedCard(), nullptr) << "the rebuild left the keyboard nowhere";

  Gtk::Widget* add = findNamed(page, "tab-add");
  ASSERT_NE(add, nullptr);
  add->grab_focus();
  sendKey(*window_, GDK_KEY_Return);
  ASSERT_TRUE(pumpUntil(editorOpen)) << "Enter on the add button opened no editor";
  host_->closeTop();
  ASSERT_EQ(window_->get_focus(), add);
  changeTheList();
  Gtk::Widget* focus = window_->get_focus();
  EXPECT_TRUE(focus != nullptr && focus->get_name() == "tab-add") << "the rebuild left the keyboard nowhere";

  // The edit mode left by its close button, pressed by keys: the add button coming back takes the keyboard.
  cards<CountdownItem>(&page)[0]->longPress();
  ASSERT_TRUE(pumpUntil([&] { return page.controller().editMode() && findNamed(page, "tab-edit-close") != nullptr; }));
  findNamed(page, "tab-edit-close")->grab_focus();
  sendKey(*window_, GDK_KEY_Return);
  ASSERT_TRUE(pumpUntil([&] { return !page.controller().editMode() && findNamed(page, "tab-add") != nullptr; }));
  pumpPending();
  focus = window_->get_focus();
  EXPECT_TRUE(focus != nullptr && focus->get_name() == "tab-add") << "closing the edit mode left the keyboard nowhere";
}

// An editor opened by keys takes the keyboard on its title, from the add button and from
// a card alike: the caret at the end of what is there, nothing selected, so the next key
// types into the title and never replaces it.
TEST_F(EventTabsTest, EditorsOpenedByKeysTakeTheKeyboardOnTheirTitle) {
  service_->updateAndSaveEvent(makeEvent("exam", 3, "Exam", "2024-03-25", R"({"FREQ":"DAILY","COUNT":1})"));
  service_->updateAndSaveEvent(makeEvent("tea", 2, "Tea", "2024-03-21", R"({"FREQ":"DAILY"})"));
  struct Case {
    const char* tab;
    std::function<Gtk::Widget&()> show;
    std::function<Gtk::Widget*(Gtk::Widget&)> card;  // the tab's first card
    std::function<EditorEventPage*()> editor;        // the open editor, if any
    const char* title;
  };
  const auto editorOf = [this](auto* none) -> EditorEventPage* {
    using Page = std::remove_pointer_t<decltype(none)>;
    if (host_->topLayer() == nullptr) return nullptr;
    const auto found = findAll<Page>(host_->topLayer());
    return found.empty() ? nullptr : found[0];
  };
  const Case cases[] = {
      {"countdown", [this]() -> Gtk::Widget& { return show<CountdownPage>(); },
       [](Gtk::Widget& page) -> Gtk::Widget* { return cards<CountdownItem>(&page).at(0); },
       [&] { return editorOf(static_cast<EditorCountdownPage*>(nullptr)); }, "Exam"},
      {"reminder", [this]() -> Gtk::Widget& { return show<NotifyPage>(); },
       [](Gtk::Widget& page) -> Gtk::Widget* { return cards<NotifyItem>(&page).at(0); },
       [&] { return editorOf(static_cast<EditorNotifyPage*>(nullptr)); }, "Tea"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tab);
    Gtk::Widget& page = c.show();
    focusWindow(*window_);
    struct Opener {
      const char* how;
      Gtk::Widget* widget;
      std::string title;  // what the title shows
    };
    Gtk::Widget* card = c.card(page);
    ASSERT_NE(card, nullptr);
    Gtk::Widget* add = findNamed(page, "tab-add");
    ASSERT_NE(add, nullptr);
    for (const Opener& opener : {Opener{"add button", add, ""}, Opener{"card", card, c.title}}) {
      SCOPED_TRACE(opener.how);
      // The card's own control takes the keyboard as Tab would bring it there.
      if (opener.widget->get_can_focus()) {
        opener.widget->grab_focus();
      } else {
        opener.widget->child_focus(Gtk::DIR_TAB_FORWARD);
      }
      ASSERT_NE(window_->get_focus(), nullptr);
      sendKey(*window_, GDK_KEY_Return);
      ASSERT_TRUE(pumpUntil([&] { return c.editor() != nullptr && c.editor()->get_mapped(); })) << "no editor opened";
      EditorEventPage* editor = c.editor();
      BorderlessTextField& title = editor->titleField();
      ASSERT_TRUE(pumpUntil([&] { return title.is_focus(); }))
          << "the keyboard is on " << (window_->get_focus() ? window_->get_focus()->get_name().raw() : "nothing");
      EXPECT_EQ(title.get_text(), opener.title);
      int start = 0, end = 0;
      EXPECT_FALSE(title.get_selection_bounds(start, end)) << "the title's text is selected";
      EXPECT_EQ(title.get_position(), title.get_text_length()) << "the caret is not at the end";
      typeText(*window_, "!");
      EXPECT_EQ(title.get_text(), opener.title + "!") << "a key typed went elsewhere";
      host_->closeTop();
      pumpPending();
    }
    overlay_->remove();
    delete &page;  // a managed child taken out of its container is not freed with it
    pumpPending();
  }
}

TEST_F(EventTabsTest, ReminderCardsAndTheEmptyState) {
  auto& page = show<NotifyPage>();
  EXPECT_TRUE(page.showsEmpty());
  EXPECT_FALSE(findAll<LoadingEmpty2>(&page).empty());
  snap("tab_notify_empty");
  auto e = makeEvent("call", 2, "Call mum", "2024-03-21", R"({"FREQ":"DAILY","COUNT":1})");
  e->set_ev_reminder(R"({"h":9,"m":5})");
  service_->updateAndSaveEvent(e);
  ASSERT_TRUE(pumpUntil([&] { return findAll<NotifyItem>(&page).size() == 1; }));
  EXPECT_FALSE(page.showsEmpty());
  EXPECT_EQ(NotifyItem::nextText(*e), "2024-03-21 09:05");
  ThemeService::getInstance().changeTheme(EThemeMode::dark);
  pumpFor(std::chrono::milliseconds{2000});
  snap("tab_notify_dark_en");
  findAll<NotifyItem>(&page)[0]->tap();
  ASSERT_TRUE(pumpUntil([&] { return !findAll<EditorNotifyPage>(host_->topLayer()).empty(); }));
  host_->closeTop();
  pumpPending();

  // Edit mode on the dark theme: the delete cross stands out from the dark card.
  findAll<NotifyItem>(&page)[0]->longPress();
  ASSERT_TRUE(pumpUntil([&] {
    auto items = findAll<NotifyItem>(&page);
    return !items.empty() && items[0]->deleteBadge() != nullptr;
  }));
  snap("tab_notify_edit_mode_dark_en");
  auto images = findAll<Gtk::Image>(findAll<NotifyItem>(&page)[0]->deleteBadge());
  ASSERT_EQ(images.size(), 1u);
  const auto cross = images[0]->get_pixbuf();
  ASSERT_TRUE(cross);
  ASSERT_TRUE(cross->get_has_alpha());
  // The mean colour of the cross's drawn pixels against the card's.
  long sum[3] = {0, 0, 0};
  long drawn = 0;
  for (int y = 0; y < cross->get_height(); ++y) {
    const guint8* row = cross->get_pixels() + y * cross->get_rowstride();
    for (int x = 0; x < cross->get_width(); ++x) {
      const guint8* p = row + x * cross->get_n_channels();
      if (p[3] < 128) continue;
      for (int c = 0; c < 3; ++c) sum[c] += p[c];
      ++drawn;
    }
  }
  ASSERT_GT(drawn, 0);
  const Color card = ZQColors::getColor("cardBg");
  const long distance = std::abs(sum[0] / drawn - card.red()) + std::abs(sum[1] / drawn - card.green()) +
                        std::abs(sum[2] / drawn - card.blue());
  EXPECT_GE(distance, 300) << "the cross is faint on the card";
}


// The main window builds every tab at start: a tab behind the shown one makes its cards
// only once it is shown, and then all of them (thousands of reminders held up the first
// frame of the month grid).
TEST_F(EventTabsTest, AHiddenTabMakesItsCardsWhenShown) {
  for (const char* id : {"call", "walk"}) {
    auto e = makeEvent(id, 2, id, "2024-03-21", R"({"FREQ":"DAILY","COUNT":1})");
    e->set_ev_reminder(R"({"h":9,"m":5})");
    service_->updateAndSaveEvent(e);
  }
  pumpPending();
  auto* stack = Gtk::make_managed<Gtk::Stack>();
  stack->add(*Gtk::make_managed<Gtk::Box>(), "shown");
  auto* page = Gtk::make_managed<NotifyPage>();
  stack->add(*page, "hidden");
  overlay_->add(*stack);
  window_->show_all();
  stack->set_visible_child("shown");
  ASSERT_TRUE(pumpUntil([&] { return stack->get_mapped(); }));
  pumpFor(std::chrono::milliseconds{250});
  EXPECT_TRUE(findAll<NotifyItem>(page).empty());

  stack->set_visible_child("hidden");
  ASSERT_TRUE(pumpUntil([&] { return findAll<NotifyItem>(page).size() == 2; }));
  EXPECT_FALSE(page->showsEmpty());
  // An update while hidden again is made on the next showing.
  stack->set_visible_child("shown");
  pumpPending();
  service_->deleteEvent(service_->getAllEvents().front());
  pumpFor(std::chrono::milliseconds{250});
  EXPECT_EQ(findAll<NotifyItem>(page).size(), 2u);
  stack->set_visible_child("hidden");
  EXPECT_TRUE(pumpUntil([&] { return findAll<NotifyItem>(page).size() == 1; }));
}

// A rebuild of a tab scrolled far down (a save, a sync) makes at once as many cards as
// were made: the view stays where it was and the keyboard on its card (only the first
// slice was made, the view fell back to the top and the focused card was gone).
TEST_F(EventTabsTest, ARebuildKeepsTheViewAndTheFocusedCardFarDown) {
  constexpr std::size_t kEvents = 300;
  seedReminders(kEvents);
  auto& page = show<NotifyPage>();
  focusWindow(*window_);
  const std::size_t slice = static_cast<std::size_t>(EventTabPage::kSliceRows * page.shownColumns());
  auto adjustment = page.scroller().get_vadjustment();
  // Down to the end until three slices are made and laid out: the cards made last get
  // their size a frame later, and until then the end of the view is its top (a busy
  // machine showed that frame late).
  ASSERT_TRUE(pumpUntil([&] {
    adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
    if (page.builtCount() < 3 * slice || adjustment->get_value() <= 0) return false;
    const auto made = cards<NotifyItem>(&page);
    return made.size() == page.builtCount() && !made.empty() && made.back()->get_allocated_height() > 1;
  }));
  // No turn of the loop before the card is chosen: one could make another slice, whose
  // cards have no size yet, and the view would then follow the keyboard to its top.
  const std::size_t made = page.builtCount();
  auto items = cards<NotifyItem>(&page);
  ASSERT_EQ(items.size(), made);
  const std::size_t far = made - 2;
  auto focusable = [](Gtk::Widget* card) {
    for (auto* w : findAll<Gtk::Widget>(card)) {
      if (w->get_can_focus()) return w;
    }
    return static_cast<Gtk::Widget*>(nullptr);
  };
  focusable(items[far])->grab_focus();
  pumpPending();
  const double value = adjustment->get_value();
  ASSERT_GT(value, 0);

  GtkWidget* oldFirst = GTK_WIDGET(items[0]->gobj());
  g_object_add_weak_pointer(G_OBJECT(oldFirst), reinterpret_cast<gpointer*>(&oldFirst));
  service_->updateAndSaveEvent(page.controller().events()[5]);  // a save: the tab is built again
  ASSERT_TRUE(pumpUntil([&] { return oldFirst == nullptr; })) << "the tab was not built again";
  items = cards<NotifyItem>(&page);
  ASSERT_GE(items.size(), made) << "the rebuild made fewer cards than were shown";
  Gtk::Widget* focus = window_->get_focus();
  EXPECT_TRUE(focus != nullptr && focus->is_ancestor(*items[far])) << "the keyboard left its card";
  // Until the new cards are laid out, the view has not had its chance to move.
  const auto laidOut = [&] {
    const auto now = cards<NotifyItem>(&page);
    return now.size() > far && now[far]->get_allocated_height() > 1 &&
           adjustment->get_upper() >= value + adjustment->get_page_size();
  };
  ASSERT_TRUE(pumpUntil(laidOut));
  EXPECT_NEAR(adjustment->get_value(), value, 1.0) << "the view moved";
  snap("tab_notify_rebuilt_far_down_light");
  // A theme switch builds the tab again too.
  ThemeService::getInstance().changeTheme(EThemeMode::dark);
  ASSERT_TRUE(pumpUntil([] { return !ThemeService::getInstance().rebuildPending(); }));
  ASSERT_TRUE(pumpUntil(laidOut));
  EXPECT_NEAR(adjustment->get_value(), value, 1.0) << "the view moved in the dark";
  snap("tab_notify_rebuilt_far_down_dark");
  ThemeService::getInstance().changeTheme(EThemeMode::light);
  ASSERT_TRUE(pumpUntil([] { return !ThemeService::getInstance().rebuildPending(); }));
}

// Thousands of timed events: the tab shows its first screen of cards at once, in the
// controller's order, and makes the rest a bounded slice per main-loop turn as the view
// is scrolled toward them, so opening it never holds the window.
TEST_F(EventTabsTest, ManyRemindersAreMadeSliceBySliceAsTheViewNearsThem) {
  constexpr std::size_t kEvents = 1500;
  seedReminders(kEvents);
  auto& page = show<NotifyPage>();
  const auto& order = page.controller().events();
  ASSERT_EQ(order.size(), kEvents);
  // Whether a card shows the event's text.
  auto shows = [](Gtk::Widget* card, const std::shared_ptr<EventTable>& event) {
    for (auto* label : findAll<Gtk::Label>(card)) {
      if (label->get_text() == event->pureContent()) return true;
    }
    return false;
  };

  // The first cards fill the view, in the controller's order, and little beyond them is made.
  ASSERT_TRUE(pumpUntil([&] {
    auto made = cards<NotifyItem>(&page);
    if (made.empty()) return false;
    const Gtk::Allocation last = made.back()->get_allocation();
    return last.get_height() > 1 && last.get_y() + last.get_height() >= page.scroller().get_allocated_height();
  })) << "the view is not filled";
  pumpFor(std::chrono::milliseconds{250});
  const std::size_t slice = static_cast<std::size_t>(EventTabPage::kSliceRows * page.shownColumns());
  auto items = cards<NotifyItem>(&page);
  EXPECT_LT(items.size(), kEvents / 4);
  EXPECT_EQ(items.size(), page.builtCount());
  for (std::size_t i : {std::size_t{0}, std::size_t{1}, items.size() - 1}) {
    EXPECT_TRUE(shows(items[i], order[i])) << "card " << i;
  }
  snap("tab_notify_many");

  // Scrolled to the end again and again: each turn makes a slice at most, until all are
  // made. Each slice is waited for in its own time: the grid's layout takes longer with
  // every slice, and a loaded machine took more than the wait limit for all of them.
  auto adjustment = page.scroller().get_vadjustment();
  std::size_t counted = page.builtCount();
  std::size_t mostInATurn = 0;
  while (page.builtCount() < kEvents) {
    const std::size_t before = page.builtCount();
    // Called between the loop's turns: what a turn made, and the view kept at the end.
    const bool grew = pumpUntil([&] {
      mostInATurn = std::max(mostInATurn, page.builtCount() - counted);
      counted = page.builtCount();
      adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
      return counted > before;
    });
    ASSERT_TRUE(grew) << "no card was made after " << before;
  }
  EXPECT_LE(mostInATurn, slice) << "one turn made more than a slice";
  items = cards<NotifyItem>(&page);
  ASSERT_EQ(items.size(), kEvents);
  EXPECT_TRUE(shows(items.back(), order.back()));
}

}  // namespace
}  // namespace moravin::test
