// The search dialog on real widgets over temporary boxes, with fake editor openers: typing
// shows the cards, clicks open the right editor with the right date, a read-only
// sub-account refuses events only, thousands of results lay out only what is in view.
// Screenshots go to MORAVIN_SHOTS_DIR when it is set.
#include "modules/search/pages/search_page.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <gtkmm/entry.h>

#include <nlohmann/json.hpp>

#include "app/modules/home/ui/event_ui_fixture.h"
#include "components/common/loading_empty2.h"
#include "components/dialog/dialog_util.h"
#include "init/constants.h"
#include "modules/search/controllers/search_controller.h"
#include "modules/search/views/search_result_list.h"
#include "services/auth/sub_account_service.h"
#include "support/input.h"
#include "support/keys.h"

namespace moravin::test {
namespace {

struct Opened {
  std::string what;  // "day <date>" or "event <kind> <id> <date> <needSync> <text> <callbacks>"
  bool operator==(const Opened&) const = default;
};

class SearchPageTest : public EventUiTest {
 protected:
  void SetUp() override {
    EventUiTest::SetUp();
    if (::testing::Test::IsSkipped()) return;
    itemService_ = items_.get();
    Registry::instance().put<CalendarDataService>(std::move(items_));
    window_->resize(1000, 800);
    window_->show_all();
    ASSERT_TRUE(pumpUntil([&] { return overlay_->get_allocated_height() > 100; }));
  }
  void TearDown() override {
    if (host_) {
      while (host_->closeTop()) {
      }
    }
    pumpPending();  // the page goes, and its controller with it
    Registry::instance().remove<SubAccountService>(true);
    Registry::instance().remove<CalendarDataService>(true);
    EventUiTest::TearDown();
  }

  void seedDay(const std::string& date, const std::string& content, const std::string& bg = "") {
    auto item = itemService_->getItemByDate(date);
    item->it_content = content;
    if (!bg.empty()) item->it_bgcolor = bg;
    item->u_id = 0;
    itemService_->updateAndSaveItem(item);
  }

  void open() {
    SearchPage::Openers openers;
    openers.day = [this](const std::string& date) { opened_.push_back({"day " + date}); };
    openers.event = [this](EEventType kind, EditorEventParams p) {
      opened_.push_back({fmt::format("event {} {} {} {} '{}' {}", static_cast<int>(kind), p.uniqueId, p.date,
                                     p.needSync, p.text, p.onSaved || p.onDeleted ? "callbacks" : "none")});
    };
    page_ = Gtk::make_managed<SearchPage>(std::move(openers));
    DialogCommonOptions options;
    options.height = 600 * scaleFactor;
    DialogUtil::showCommonDialog(Rgba::fromArgb(0x20000000), page_, options);
    ASSERT_TRUE(pumpUntil([&] { return page_->get_mapped() && page_->get_allocated_width() > 100; }));
  }

  void type(const std::string& text) {
    auto entries = findAll<Gtk::Entry>(page_);
    ASSERT_EQ(entries.size(), 1u);
    entries[0]->set_text(text);
    pumpPending();
  }

  // Clicks the middle of card i (scrolled into view first).
  void clickCard(std::size_t i) {
    SearchResultList& list = page_->results();
    list.scrollBy(list.cardTop(i));
    list.canvas().queue_draw();
    pumpFor(std::chrono::milliseconds{25});
    clickAt(list.canvas(), list.canvas().get_allocated_width() / 2.0, list.cardTop(i) + 20);
  }

  CalendarDataService* itemService_ = nullptr;
  SearchPage* page_ = nullptr;
  std::vector<Opened> opened_;
};

TEST_F(SearchPageTest, TypingShowsCardsAndClicksOpenTheirEditors) {
  seedDay("2024-01-05", "green tea\nbread", "C0E0FF");
  seedDay("2024-03-18", "<b>tea</b> party");
  service_->updateAndSaveEvent(makeEvent("rem", 2, "Tea time", "2024-03-01", R"({"FREQ":"DAILY"})"));
  service_->updateAndSaveEvent(makeEvent("count", 3, "Tea fest", "2024-05-01", R"({"FREQ":"NONE"})"));
  service_->updateAndSaveEvent(makeEvent("club", 1, "Tea club", "2024-03-01", R"({"FREQ":"WEEKLY"})"));
  open();
  EXPECT_EQ(page_->shownState(), "empty");
  // The empty state fills the body, so its picture and hint get room to show.
  auto empties = findAll<LoadingEmpty2>(page_);
  ASSERT_EQ(empties.size(), 1u);
  EXPECT_GT(empties[0]->get_allocated_width(), page_->get_allocated_width() / 2);
  EXPECT_GT(empties[0]->label().get_allocated_height(), 1);
  EXPECT_EQ(empties[0]->label().get_text(), "No search results");
  EXPECT_TRUE(pumpUntil([&] { return page_->controller().queryFocus()->hasFocus(); })) << "focused after the first frame";

  type("TEA");
  ASSERT_EQ(page_->shownState(), "list");
  SearchResultList& list = page_->results();
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list.card(3).dateLine(), "Mar 18, 2024");
  EXPECT_EQ(list.card(4).dateLine(), "Jan 5, 2024");
  EXPECT_FALSE(list.card(0).dateLine());
  // The stored "<b>" shows as typed, and 'tea' is marked although the query was 'TEA'.
  std::string shown;
  std::vector<std::string> marked;
  for (const auto& run : list.card(3).bodyRuns(SearchCard::Style::current())) {
    shown += run.text;
    if (run.background) marked.push_back(run.text);
  }
  EXPECT_EQ(shown, "<b>tea</b> party");
  EXPECT_EQ(marked, std::vector<std::string>{"tea"});
  snap("search_results");

  for (std::size_t i = 0; i < list.size(); ++i) clickCard(i);
  const std::vector<Opened> expected{
      {"event 2 rem 2024-03-21 true '' none"},   // tomorrow's 00:00 reminder
      {"event 1 club 2024-03-22 true '' none"},  // the next Friday
      {"event 3 count 2024-05-01 true '' none"},
      {"day 2024-03-18"},
      {"day 2024-01-05"},
  };
  EXPECT_EQ(opened_, expected);

  LanguageService::getInstance().updateLanguage("zh_CN");
  EXPECT_EQ(list.card(4).dateLine(), "2024年1月5日");
  type("茶");
  EXPECT_EQ(page_->shownState(), "empty");
  type("");
  EXPECT_EQ(page_->shownState(), "empty");
}

// The results by keys alone: typed into the query, Down (or Tab) goes into the results,
// the arrows and Home/End move from card to card with the ring and the list scrolls to
// show the card, Enter opens it as a click does, and Up from the first card goes back to
// the query, whose text stays as typed.
TEST_F(SearchPageTest, ResultsByKeys) {
  for (int day = 1; day <= 12; ++day) {
    seedDay(fmt::format("2024-02-{:02}", day), fmt::format("tea number {}\nsecond line\nthird line", day));
  }
  open();
  focusWindow(*window_);
  ASSERT_TRUE(pumpUntil([&] { return page_->controller().queryFocus()->hasFocus(); }));
  typeText(*window_, "tea");
  ASSERT_TRUE(pumpUntil([&] { return page_->shownState() == "list"; }));
  SearchResultList& list = page_->results();
  ASSERT_EQ(list.size(), 12u);
  Gtk::Widget& canvas = list.canvas();
  ASSERT_TRUE(pumpUntil([&] { return canvas.get_mapped() && canvas.get_allocated_height() > 100; }));

  sendKey(*window_, GDK_KEY_Down);
  ASSERT_TRUE(canvas.is_focus()) << "Down from the query did not reach the results";
  EXPECT_EQ(list.keyCard(), std::optional<std::size_t>(0));
  struct Step {
    guint key;
    std::size_t card;
  };
  const Step kSteps[] = {{GDK_KEY_Down, 1}, {GDK_KEY_End, 11}, {GDK_KEY_Down, 11}, {GDK_KEY_Up, 10}, {GDK_KEY_Home, 0}};
  for (const Step& step : kSteps) {
    sendKey(*window_, step.key);
    EXPECT_EQ(list.keyCard(), std::optional<std::size_t>(step.card)) << gdk_keyval_name(step.key);
    // The card is in view: its top and bottom within the visible part.
    const double top = list.cardTop(step.card);
    EXPECT_GE(top, -1) << gdk_keyval_name(step.key);
    EXPECT_LE(top, canvas.get_allocated_height() - 20) << gdk_keyval_name(step.key);
  }
  sendKey(*window_, GDK_KEY_End);
  window_->set_focus_visible(true);  // as a key pressed on the desktop makes it
  snap("search_results_by_keys");
  sendKey(*window_, GDK_KEY_Return);
  EXPECT_EQ(opened_, std::vector<Opened>{{"day 2024-02-01"}}) << "Enter opens the card as a click does";

  sendKey(*window_, GDK_KEY_Home);
  sendKey(*window_, GDK_KEY_Up);
  EXPECT_TRUE(page_->controller().queryFocus()->hasFocus()) << "Up from the first card";
  EXPECT_EQ(findAll<Gtk::Entry>(page_)[0]->get_text(), "tea");
  // Tab walks from the query to the results too, past the close button.
  for (int i = 0; i < 4 && !canvas.is_focus(); ++i) sendKey(*window_, GDK_KEY_Tab);
  EXPECT_TRUE(canvas.is_focus()) << "Tab never reached the results";
  // BackSpace and letters typed on the results go on in the query, at its end.
  sendKey(*window_, GDK_KEY_BackSpace);
  EXPECT_TRUE(page_->controller().queryFocus()->hasFocus()) << "BackSpace typed on the results";
  EXPECT_EQ(findAll<Gtk::Entry>(page_)[0]->get_text(), "te");
  ASSERT_TRUE(pumpUntil([&] { return page_->shownState() == "list" && list.size() == 12u; }));
  sendKey(*window_, GDK_KEY_Down);
  ASSERT_TRUE(canvas.is_focus());
  sendKey(*window_, GDK_KEY_a);
  EXPECT_TRUE(page_->controller().queryFocus()->hasFocus()) << "a letter typed on the results";
  EXPECT_EQ(findAll<Gtk::Entry>(page_)[0]->get_text(), "tea");
}

TEST_F(SearchPageTest, AReadOnlySubAccountRefusesEventsButOpensDays) {
  auto& subs = Registry::instance().put(std::make_unique<SubAccountService>(), true);
  subs.applySubAccountList(nlohmann::json::parse(R"([{"id":0,"readonly":true}])"));
  subs.setCurrentSubAccount(0);
  ASSERT_TRUE(subs.isCurrentSubReadonly());
  seedDay("2024-01-05", "tea");
  service_->updateAndSaveEvent(makeEvent("club", 1, "tea club", "2024-03-01", R"({"FREQ":"WEEKLY"})"));
  open();
  type("tea");
  ASSERT_EQ(page_->results().size(), 2u);
  clickCard(0);
  EXPECT_TRUE(opened_.empty());
  EXPECT_EQ(ToastUtil::currentText(), LanguageService::tr("subAccountReadonly"));
  clickCard(1);
  EXPECT_EQ(opened_, std::vector<Opened>{{"day 2024-01-05"}});
}

TEST_F(SearchPageTest, AnIdWithoutADateIsFoundButOpensNothing) {
  auto odd = std::make_shared<ItemTable>();
  odd->it_unique_id = "zqcal_mdays_2024011";
  odd->it_content = "tea";
  odd->u_id = 0;
  itemService_->updateAndSaveItem(odd);
  open();
  type("tea");
  ASSERT_EQ(page_->results().size(), 1u);
  EXPECT_FALSE(page_->results().card(0).dateLine());
  clickCard(0);
  EXPECT_TRUE(opened_.empty());
}

TEST_F(SearchPageTest, ThousandsOfResultsLayOutOnlyWhatIsInView) {
  std::vector<std::shared_ptr<ItemTable>> days;
  for (int i = 0; i < 3000; ++i) {
    auto item = std::make_shared<ItemTable>();
    item->it_unique_id = fmt::format("zqcal_mdays_{}", 20000101 + i);  // unique, not all real dates
    item->it_content = fmt::format("line {} of a busy year\nsecond line", i);
    item->u_id = 0;
    days.push_back(std::move(item));
  }
  itemService_->updateAndSaveItems(days);
  open();
  type("a");
  SearchResultList& list = page_->results();
  ASSERT_EQ(list.size(), 3000u);
  // Drawn on a surface of our own: the window may be covered by another test's on a
  // shared display, and then gets no expose.
  const auto drawList = [&] {
    ASSERT_TRUE(pumpUntil([&] { return list.canvas().get_mapped() && list.canvas().get_allocated_height() > 100; }));
    pumpPending();
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, list.canvas().get_allocated_width(),
                                               list.canvas().get_allocated_height());
    gtk_widget_draw(GTK_WIDGET(list.canvas().gobj()), Cairo::Context::create(surface)->cobj());
  };
  drawList();
  const std::size_t firstScreen = list.laidOutCount();
  EXPECT_GT(firstScreen, 0u);
  EXPECT_LT(firstScreen, 30u);
  list.scrollBy(1e9);  // to the end
  drawList();
  EXPECT_TRUE(list.card(list.size() - 1).laidOut());
  EXPECT_LT(list.laidOutCount(), 2 * firstScreen + 2);
  const auto last = list.cardAt(list.canvas().get_allocated_height() - 1);
  ASSERT_TRUE(last);
  EXPECT_EQ(*last, list.size() - 1) << "the end of the list is reachable";
}

}  // namespace
}  // namespace moravin::test
