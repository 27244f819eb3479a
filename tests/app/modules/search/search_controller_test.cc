/*
 * Checks search over day items and events held by real data services: which records a query finds
 * and in what order, how open results follow later changes, and how matches are marked in a card's
 * text. The fixture saves a fixed set of records and registers a controller that borrows both
 * services, so the controller has to go before they do. Its find() sets the query, searches and
 * reads the ids back in one step. The date and text-marking tests need no services and call static
 * functions directly, with nested spans flattened to plain text and byte offsets for comparison.
 */
#include "modules/search/controllers/search_controller.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/services/calendar/data_services_fixture.h"
#include "modules/search/controllers/search_text.h"
#include "services/calendar/record_stamp.h"
#include "support/scoped_time_zone.h"
#include "utils/color.h"

namespace moravin::test {
namespace {

std::shared_ptr<ItemTable> day(const std::string& id, const std::string& content) {
  auto item = std::make_shared<ItemTable>();
  item->it_unique_id = id;
  item->it_content = content;
  item->u_id = 0;
  return item;
}

// Without an hour no reminder time is set at all and m is ignored; an hour without a minute counts
// as minute 0. The doubled braces are fmt escapes, so 9 and 30 give {"h":9,"m":30,"list":[]}.
std::shared_ptr<EventTable> reminderAt(const std::string& id, const std::string& text, std::optional<int> h,
                                       std::optional<int> m) {
  auto e = makeEvent(id, 2, text, "2024-03-01", R"({"FREQ":"DAILY"})");
  if (h) e->set_ev_reminder(fmt::format(R"({{"h":{},"m":{},"list":[]}})", *h, m.value_or(0)));
  return e;
}

class SearchControllerTest : public DataServicesTest {
 protected:
  void SetUp() override {
    DataServicesTest::SetUp();
    items_->updateAndSaveItem(day("zqcal_mdays_20240105", "green tea\n[+]old coffee"));
    items_->updateAndSaveItem(day("zqcal_mdays_20240210", "tea, more tea"));
    items_->updateAndSaveItem(
        day("zqcal_mdays_20240301", R"(<font color="#FF0000">[id:0301101010123][tsp:1700000000]red line</font>)"));
    items_->updateAndSaveItem(day("zqcal_mdays_20240302", "[id:0302101010123][tsp:1700000000]fontana"));
    items_->updateAndSaveItem(day("zqcal_mdays_20240303", "ÄPFEL und 茶 und 차"));
    // This id holds no date, yet the item must still be found by its text; the expected order puts
    // it ahead of the dated days.
    items_->updateAndSaveItem(day("zqcal_mdays_bad", "tea from a strange sync"));
    events_->updateAndSaveEvent(reminderAt("r930", "Tea at half past nine", 9, 30));
    events_->updateAndSaveEvent(reminderAt("r805", "Tea at five past eight", 8, 5));
    events_->updateAndSaveEvent(reminderAt("rnone", "Tea whenever", std::nullopt, std::nullopt));
    // The two normal events differ only in case and are saved in the reverse of the expected
    // order, so saving order alone cannot pass. By bytes "Tea club" sorts before "tea club", as
    // 'T' is 0x54 and 't' is 0x74.
    events_->updateAndSaveEvent(makeEvent("normal", 1, "tea club", "2024-03-01", R"({"FREQ":"WEEKLY"})"));
    events_->updateAndSaveEvent(makeEvent("Normal", 1, "Tea club", "2024-03-01", R"({"FREQ":"WEEKLY"})"));
    events_->updateAndSaveEvent(makeEvent("count", 3, "Tea festival", "2024-05-01", R"({"FREQ":"NONE"})"));
    auto deleted = makeEvent("deleted", 1, "tea gone", "2024-03-01", R"({"FREQ":"NONE"})");
    // Status 2 marks the event as deleted. Its text matches "tea", so its absence from the results
    // shows that the status is respected; the kind 4 event below does the same for kinds that
    // search leaves out.
    deleted->ev_status = 2;
    events_->updateAndSaveEvent(deleted);
    events_->updateAndSaveEvent(makeEvent("kind4", 4, "tea of another kind", "2024-03-01", R"({"FREQ":"NONE"})"));
    // The controller gets raw pointers to the services and owns neither.
    controller_ = &Registry::instance().put(
        std::make_unique<SearchController>(SearchController::Deps{.items = items_.get(), .events = events_.get()}));
  }
  void TearDown() override {
    // Removed before the base tear-down, while the services it listens to are still alive.
    // ClosingRemovesTheListeners has already removed it by this point, so a second removal has to
    // be harmless.
    Registry::instance().remove<SearchController>(true);
    DataServicesTest::TearDown();
  }

  // Event ids, then day-item ids, as the list shows them.
  std::vector<std::string> shown() const {
    std::vector<std::string> out;
    for (const auto& e : controller_->eventResults()) out.push_back(*e->ev_unique_id);
    for (const auto& i : controller_->itemResults()) out.push_back(*i->it_unique_id);
    return out;
  }
  // Calls search() itself instead of waiting for typing to trigger it, so the results can be read
  // at once.
  std::vector<std::string> find(const std::string& query) {
    controller_->queryController()->setText(query);
    controller_->search();
    return shown();
  }

  ScopedTimeZone zone_{"Asia/Shanghai"};
  SearchController* controller_ = nullptr;
};

TEST_F(SearchControllerTest, FindsByVisibleTextIgnoringCaseInListOrder) {
  using V = std::vector<std::string>;
  struct Case {
    const char* name;
    std::string query;
    V expected;
  };
  const Case cases[] = {
      {"empty", "", {}},
      {"white space", " \t\xE3\x80\x80 ", {}},
      {"reminders by time (none first), normal and countdowns by text, then days latest first",
       " Tea ",
       {"rnone", "r805", "r930", "Normal", "normal", "count", "zqcal_mdays_bad", "zqcal_mdays_20240210",
        "zqcal_mdays_20240105"}},
      {"markup is not text", "font", {"zqcal_mdays_20240302"}},
      {"nor are ids", "0301101010123", {}},
      {"a completed line is text", "COFFEE", {"zqcal_mdays_20240105"}},
      {"non-ASCII case", "äpfel", {"zqcal_mdays_20240303"}},
      {"Chinese", "茶", {"zqcal_mdays_20240303"}},
      {"Korean", "차", {"zqcal_mdays_20240303"}},
      {"no match", "zebra", {}},
  };
  // All queries run on the same controller, so a case that expects nothing also proves that the
  // previous results were cleared.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(find(c.query), c.expected);
  }
  // The last query stays on record even though it found nothing.
  EXPECT_EQ(controller_->shownQuery(), "zebra");
}

TEST_F(SearchControllerTest, ChangeNoticesRedrawTheResultsWithoutSearchingAgain) {
  int updates = 0;
  sigc::connection counted = controller_->signalUpdate().connect([&] { ++updates; });
  ASSERT_EQ(find("green"), std::vector<std::string>{"zqcal_mdays_20240105"});
  EXPECT_EQ(updates, 1);

  // A save elsewhere: the card stays with its new text until the query changes.
  auto saved = items_->getItemByUniqueId("zqcal_mdays_20240105");
  saved->it_content = "black coffee";
  items_->updateAndSaveItem(saved);
  // One save brings exactly one more update. The card stays although "black coffee" no longer
  // matches "green", because a change notice does not run the query again.
  EXPECT_EQ(updates, 2);
  EXPECT_EQ(shown(), std::vector<std::string>{"zqcal_mdays_20240105"});
  EXPECT_EQ(controller_->itemResults()[0]->it_content, "black coffee");

  // A reload makes new records: the results follow them.
  items_->initCalendarDataService();
  ASSERT_EQ(controller_->itemResults().size(), 1u);
  // Compares pointers, not contents: the result must be the very record the service now holds, not
  // a stale one from before the reload.
  EXPECT_EQ(controller_->itemResults()[0], items_->getItemByUniqueId("zqcal_mdays_20240105"));

  // A deleted event leaves the results.
  EXPECT_EQ(find("club"), (std::vector<std::string>{"Normal", "normal"}));
  events_->deleteEvent(events_->getEventByUniqueId("normal"));
  EXPECT_EQ(shown(), std::vector<std::string>{"Normal"});
  // A fresh search does drop the changed day, which shows that it was kept earlier only because no
  // search had run.
  EXPECT_EQ(find("green"), std::vector<std::string>{});
  // The slot refers to the local counter, while the controller lives on until TearDown, so it must
  // be cut off before this function returns.
  counted.disconnect();
}

TEST_F(SearchControllerTest, ClosingRemovesTheListeners) {
  const auto itemListeners = items_->signalUpdate().size();
  const auto eventListeners = events_->signalUpdate().size();
  Registry::instance().remove<SearchController>(true);
  EXPECT_EQ(items_->signalUpdate().size(), itemListeners - 1);
  EXPECT_EQ(events_->signalUpdate().size(), eventListeners - 1);
  items_->updateAndSaveItem(day("zqcal_mdays_20240401", "tea"));  // reaches no closed controller
}

// The near misses each break one rule: 29 February in a year that is not a leap year, month 13,
// seven digits, nine digits, a character before the prefix, and dashes among the digits.
TEST(SearchControllerDate, OnlyAPrefixAndEightDigitsOfARealDateGiveADate) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"zqcal_mdays_20240105", "2024-01-05"}, {"zqcal_mdays_20240229", "2024-02-29"},
      {"zqcal_mdays_20230229", std::nullopt}, {"zqcal_mdays_20241301", std::nullopt},
      {"zqcal_mdays_2024010", std::nullopt},  {"zqcal_mdays_202401051", std::nullopt},
      {"xzqcal_mdays_20240105", std::nullopt}, {"zqcal_mdays_2024-1-5", std::nullopt},
      {"zqcal_mdays_", std::nullopt},         {"", std::nullopt},
  };
  for (const auto& [id, date] : cases) {
    SCOPED_TRACE(id);
    const auto found = SearchController::dateOf(id);
    EXPECT_EQ(found ? std::optional<std::string>(RecordStamp::dayText(*found)) : std::nullopt, date);
  }
}

// The card text flattened: what shows, and the marked ranges as byte offsets into it.
struct Shown {
  std::string text;
  std::vector<std::string> marks;  // "offset:text"
  std::vector<bool> markStruck;
};

// Walks the spans depth first, a span's own text before its children, which is the order they show
// in. The offset is taken before the text is appended, so it is the byte where the mark starts.
void flatten(const TextSpan& span, Shown& out) {
  if (!span.text.empty() && span.style.background) {
    EXPECT_EQ(*span.style.background, SearchText::kMarkBackground);
    out.marks.push_back(std::to_string(out.text.size()) + ":" + span.text);
    out.markStruck.push_back(span.style.decoration == TextDecoration::lineThrough);
  }
  out.text += span.text;
  for (const TextSpan& child : span.children) flatten(child, out);
}

// Offsets count UTF-8 bytes of the shown text, not characters. Six Japanese characters of three
// bytes and a space put "tea" at 19. The Kelvin sign takes three bytes but folds to a one-byte
// "k", so a match found in folded text has to be mapped back. An invalid byte shows as the
// three-byte U+FFFD, which moves the second "tea" to 8.
TEST(SearchTextSpans, MarksEveryOccurrenceIgnoringCaseAtOffsetsOfTheShownText) {
  using V = std::vector<std::string>;
  struct Case {
    const char* name;
    std::string body;
    std::string query;
    std::string text;
    V marks;
  };
  const Case cases[] = {
      {"case differs", "green tea", "Tea", "green tea", {"6:tea"}},
      {"two on a line, scanning on", "tea, more tea", "tea", "tea, more tea", {"0:tea", "10:tea"}},
      {"no overlap", "aaaa", "aa", "aaaa", {"0:aa", "2:aa"}},
      {"markup hidden, lines trimmed",
       "  [id:0105101010123][tsp:1700000000]one tea  \n<font color=\"#00FF00\">tea two</font>",
       "TEA",
       "one tea\ntea two",
       {"4:tea", "8:tea"}},
      {"non-ASCII before the match", "日本語のお茶 tea", "TEA", "日本語のお茶 tea", {"19:tea"}},
      {"non-ASCII case", "Äpfel und äpfel", "ÄPFEL", "Äpfel und äpfel", {"0:Äpfel", "11:äpfel"}},
      {"folding changes the length", "\xE2\x84\xAA" "elvin", "kelvin", "\xE2\x84\xAA" "elvin",
       {"0:\xE2\x84\xAA" "elvin"}},
      {"Chinese", "喝茶，再喝茶", "茶", "喝茶，再喝茶", {"3:茶", "15:茶"}},
      {"not markup", "<b>x</b>", "x", "<b>x</b>", {"3:x"}},
      {"empty query", "tea", "  ", "tea", {}},
      {"empty body", "", "tea", "", {}},
      {"bad bytes", "tea \xFF tea", "tea", "tea \xEF\xBF\xBD tea", {"0:tea", "8:tea"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Shown shown;
    flatten(SearchText::buildTextSpans(c.body, TextSpanStyle{.color = 0xFF333333}, c.query), shown);
    EXPECT_EQ(shown.text, c.text);
    EXPECT_EQ(shown.marks, c.marks);
  }
}

TEST(SearchTextSpans, AMarkKeepsItsLineStyle) {
  const TextSpan span =
      SearchText::buildTextSpans("open tea\n<font color=\"#0000FF\">[+]done tea</font>", TextSpanStyle{.color = 0xFF333333}, "tea");
  // The root has one child per line, and each line is split into pieces around its marks.
  ASSERT_EQ(span.children.size(), 2u);
  const TextSpan& open = span.children[0];
  const TextSpan& done = span.children[1];
  ASSERT_EQ(open.children.size(), 3u);  // "open ", "tea", "\n"
  EXPECT_EQ(open.children[1].style.color, 0xFF333333u);
  // The line break is a piece of its own at the end of the first line and carries no mark; the
  // last line has none, hence its two pieces.
  EXPECT_EQ(open.children[2].text, "\n");
  EXPECT_FALSE(open.children[2].style.background);
  ASSERT_EQ(done.children.size(), 2u);  // "done ", "tea"
  for (const TextSpan& piece : done.children) {
    EXPECT_EQ(piece.style.decoration, TextDecoration::lineThrough);
    EXPECT_EQ(piece.style.color, done.style.color);
  }
  EXPECT_NE(done.style.color, 0xFF333333u);
  EXPECT_TRUE(done.children[1].style.background);
}

// A mark is yellow whatever the theme: its text keeps the line's colour only where that
// reads on yellow, so the dark theme's light text and pale line colours turn dark.
TEST(SearchTextSpans, MarkedTextReadsOnTheMark) {
  // Opacity counts as well as hue: 1E88E5 is kept when opaque but replaced at half opacity, where
  // the yellow shows through and weakens it.
  struct Case {
    const char* name;
    std::uint32_t lineColor;
    bool kept;
  };
  const Case cases[] = {
      {"light theme text", 0xFF333333, true},
      {"dark theme text", 0xFFE6E6E6, false},
      {"white", 0xFFFFFFFF, false},
      {"pale line colour", 0xFFFFE082, false},
      {"red line", 0xFFFF0000, true},
      {"blue line", 0xFF1E88E5, true},
      {"completed dark blue, half opacity", 0x800000FF, true},
      {"completed light blue, half opacity", 0x801E88E5, false},
      {"completed white, half opacity", 0x80FFFFFF, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint32_t shown = SearchText::markTextColor(c.lineColor);
    if (c.kept) {
      EXPECT_EQ(shown, c.lineColor);
    } else {
      // Dark means the three channels add up to less than 192, an average below 64; the dark
      // theme's E6E6E6 adds up to 690.
      EXPECT_LT(Color(shown).red() + Color(shown).green() + Color(shown).blue(), 3 * 0x40) << "dark";
    }
  }
  // In a card: only the marked piece changes colour; the rest of the line keeps it.
  const TextSpan span = SearchText::buildTextSpans("green tea here", TextSpanStyle{.color = 0xFFE6E6E6}, "tea");
  ASSERT_EQ(span.children.size(), 1u);
  const auto& pieces = span.children[0].children;
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0].style.color, 0xFFE6E6E6u);
  EXPECT_EQ(pieces[1].style.color, SearchText::markTextColor(0xFFE6E6E6));
  // Without this check the line above would also pass if markTextColor returned its input
  // unchanged.
  EXPECT_NE(pieces[1].style.color, 0xFFE6E6E6u);
  EXPECT_EQ(pieces[2].style.color, 0xFFE6E6E6u);
}

}  // namespace
}  // namespace moravin::test
