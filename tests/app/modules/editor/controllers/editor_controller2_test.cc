#include "modules/editor/controllers/editor_controller2.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "framework/registry.h"
#include "modules/history/controllers/history_list_controller.h"
#include "tests/app/modules/editor/controllers/day_editor_test.h"
#include "support/main_loop.h"
#include "tests/app/modules/editor/controllers/merge_caret_cases.h"
#include "utils/file_sync.h"
#include "utils/markdown/mark_down_env.h"

namespace moravin {
namespace {

using test::FakeSyncService;

// The day editor over real data services on temporary boxes, with a fake sync.
class EditorController2Test : public test::DayEditorTest {
 protected:
  EditorController2& open(const std::string& date, EditorController2::Deps deps = {}) {
    Registry::instance().remove<EditorController2>(true);
    return Registry::instance().put(std::make_unique<EditorController2>(date, std::move(deps)));
  }
  // The user's typing: the field's text becomes `text`, caret at its end.
  static void type(EditorController2& editor, const std::string& text) {
    editor.contentController().setText(text);
    editor.engine().onTextChanged();
  }
};

TEST_F(EditorController2Test, SavesFormattedTextOnceAndNothingWhenUnchanged) {
  EditorController2& editor = open("2024-03-20");
  EXPECT_TRUE(editor.saveData());
  EXPECT_FALSE(items->getItemByDate("2024-03-20")->it_mdate) << "an empty new day is not written";
  EXPECT_TRUE(sync->requests.empty());

  type(editor, "买牛奶 🥛\n\n  eggs  \n");
  EXPECT_TRUE(editor.saveData());
  const std::string first = stored("2024-03-20");
  const std::string now = std::to_string(clock_.now().millisecondsSinceEpoch() / 1000);
  EXPECT_EQ(first, "[id:0320100000001][tsp:" + now + "]买牛奶 🥛\n[id:0320100000002][tsp:" + now + "]eggs\n");
  ASSERT_EQ(sync->requests.size(), 1u);
  EXPECT_EQ(sync->requests[0], (FakeSyncService::Request{ESyncType::data, true}));
  EXPECT_TRUE(items->getItemByDate("2024-03-20")->it_mtime.value_or(false));

  // Reopened after a restart, the text is there, and saving it again writes nothing.
  restart();
  EditorController2& again = open("2024-03-20");
  EXPECT_EQ(again.contentController().text(), first);
  const auto mdate = items->getItemByDate("2024-03-20")->it_mdate;
  EXPECT_TRUE(again.saveData());
  EXPECT_EQ(items->getItemByDate("2024-03-20")->it_mdate, mdate);
  EXPECT_TRUE(sync->requests.empty());
}

// The field keeps showing the lines as typed, without ids: every save of one opening must
// give such a line the id of its first save, or other devices would merge each save as
// new lines beside the old ones.
TEST_F(EditorController2Test, ALineTypedWithoutIdKeepsTheIdOfItsFirstSave) {
  EditorController2& editor = open("2024-03-23");
  type(editor, "first\nsecond\nfirst");
  ASSERT_TRUE(editor.saveData());
  const std::string once = stored("2024-03-23");
  const auto mdate = items->getItemByDate("2024-03-23")->it_mdate;

  setNow(2024, 3, 20, 10, 5, 0);
  ASSERT_TRUE(editor.saveData());
  EXPECT_EQ(stored("2024-03-23"), once) << "a second save with nothing typed writes the same lines";
  EXPECT_EQ(items->getItemByDate("2024-03-23")->it_mdate, mdate) << "and writes nothing";

  // A line typed after the first save gets its own id; the earlier ones keep theirs and
  // their time stamps (they did not change), the repeated line its second id.
  type(editor, "first\nsecond\nfirst\nthird");
  ASSERT_TRUE(editor.saveData());
  const std::string now = std::to_string(clock_.now().millisecondsSinceEpoch() / 1000);
  const std::string twice = stored("2024-03-23");
  EXPECT_TRUE(twice.starts_with(once + "\n")) << twice;
  EXPECT_NE(twice.find("][tsp:" + now + "]third"), std::string::npos) << twice;

  // Saved again with the field unchanged: the same text, however often.
  setNow(2024, 3, 20, 10, 9, 0);
  ASSERT_TRUE(editor.saveData());
  EXPECT_EQ(stored("2024-03-23"), twice);
  EXPECT_EQ(sync->requests.size(), 2u);
}

TEST_F(EditorController2Test, BackgroundAloneIsAChange) {
  EditorController2& editor = open("2024-03-21");
  editor.toggleBgColor(0xFF112233u);
  EXPECT_TRUE(editor.saveData());
  EXPECT_EQ(items->getItemByDate("2024-03-21")->it_bgcolor, std::optional<std::string>("332211"));
  editor.toggleBgColor(std::nullopt);
  EXPECT_TRUE(editor.saveData());
  EXPECT_EQ(items->getItemByDate("2024-03-21")->it_bgcolor, std::nullopt);
  EXPECT_EQ(sync->requests.size(), 2u);
}

// Each save is the newest version of the day's history however the clock reads: twice in
// one millisecond, or after it went back (set by hand, or a clock that starts over at
// each run); before, such a save sorted below older versions or was not listed at all.
TEST_F(EditorController2Test, EverySaveIsTheNewestHistoryVersionWhateverTheClock) {
  EditorController2& editor = open("2024-03-20");
  for (const auto& [text, hour] : {std::pair{"one", 10}, {"two", 10}, {"three", 9}}) {
    setNow(2024, 3, 20, hour);
    type(editor, std::string(text) + "\n");
    ASSERT_TRUE(editor.saveData()) << text;
  }
  restart();
  auto& history = Registry::instance().put(std::make_unique<HistoryListController>(
      nullptr, nullptr, [] { return false; }));
  history.parseParams(items->getItemByDate("2024-03-20")->it_unique_id.value_or(""));
  std::vector<std::string> newestFirst;
  for (const auto& version : history.versions()) newestFirst.push_back(version->it_content.value_or(""));
  ASSERT_EQ(newestFirst.size(), 3u);
  EXPECT_TRUE(newestFirst[0].ends_with("]three\n")) << newestFirst[0];
  EXPECT_TRUE(newestFirst[1].ends_with("]two\n")) << newestFirst[1];
  EXPECT_TRUE(newestFirst[2].ends_with("]one\n")) << newestFirst[2];
  EXPECT_EQ(history.versions().front()->it_mdate, items->getItemByDate("2024-03-20")->it_mdate);
}

TEST_F(EditorController2Test, NoReloadLosesTyping) {
  writeDay("2024-03-20", "[id:0320100000001][tsp:1710900000]stored");
  EditorController2& editor = open("2024-03-20");
  editor.toggleBgColor(0xFF0000FFu);
  const std::string typed = "[id:0320100000001][tsp:1710900000]stored, edited\nnew line";
  type(editor, typed);

  // Another day saved, an event saved: this day's record did not change.
  writeDay("2024-03-22", "other day");
  events->updateAndSaveEvent(
      test::makeEvent("event-20240320-090000-000-0", 1, "meeting", "2024-03-20", R"({"FREQ":"DAILY","UNTIL":"20240320"})"));
  EXPECT_EQ(editor.contentController().text(), typed);
  EXPECT_EQ(editor.bgColor(), std::optional<std::uint32_t>(0xFF0000FFu));
  EXPECT_EQ(editor.dayEvents().size(), 1u);

  // A sync brings a new version of this day: both sides' lines survive, the edited line
  // carries a newer time and wins, and the unsaved background stays.
  setNow(2024, 3, 20, 10, 5);
  writeDay("2024-03-20", "[id:0320100000001][tsp:1710900000]stored\n[id:0320095900777][tsp:1710899990]from sync");
  const std::string merged = editor.contentController().text();
  EXPECT_NE(merged.find("stored, edited"), std::string::npos) << merged;
  EXPECT_NE(merged.find("from sync"), std::string::npos) << merged;
  EXPECT_NE(merged.find("new line"), std::string::npos) << merged;
  EXPECT_EQ(merged.find("]stored\n"), std::string::npos) << merged;
  EXPECT_EQ(editor.bgColor(), std::optional<std::uint32_t>(0xFF0000FFu));
}

TEST_F(EditorController2Test, TheCaretStaysOnItsLineThroughAMerge) {
  for (const test::MergeCaretCase& c : test::mergeCaretCases()) {
    SCOPED_TRACE(c.name);
    setNow(2024, 3, 20, 10, 0);
    writeDay("2024-03-20", test::kMergeBase);
    EditorController2& editor = open("2024-03-20");
    TextEditingController& field = editor.contentController();
    ASSERT_EQ(field.text(), test::kMergeBase);
    field.setSelection(TextSelection::collapsed(test::caretOffset(field.text(), c.line, c.column)));
    if (!c.typedBefore.empty()) test::typeAtCaret(field, editor.engine(), c.typedBefore);
    setNow(2024, 3, 20, 10, 5);
    writeDay("2024-03-20", c.theirs);
    test::typeAtCaret(field, editor.engine(), test::kTypedAfter);
    EXPECT_EQ(test::visibleLines(field.text()), c.want) << field.text();
  }
}

TEST_F(EditorController2Test, ReadonlyAndAnotherAccountWriteNothing) {
  EditorController2& editor = open("2024-03-20");
  type(editor, "typed while writable");
  subs->setCurrentSubAccount(5);  // the data space changed under the open editor
  EXPECT_TRUE(editor.saveData());
  EXPECT_EQ(stored("2024-03-20"), "");

  subs->setCurrentSubAccount(0);
  makeReadonly();
  EditorController2& readonly = open("2024-03-20");
  type(readonly, "typed");
  readonly.toggleBgColor(0xFF112233u);
  EXPECT_TRUE(readonly.saveData());
  EXPECT_EQ(stored("2024-03-20"), "");
  EXPECT_TRUE(sync->requests.empty());
}

TEST_F(EditorController2Test, AFailedWriteIsNotSuccess) {
  EditorController2& editor = open("2024-03-20");
  type(editor, "keep me");
  const FileSync::Ops real = FileSync::setOps({[](int) { return -1; }, [](int) { return -1; }});
  EXPECT_FALSE(editor.saveData());
  FileSync::setOps(real);
  EXPECT_EQ(editor.contentController().text(), "keep me");
  EXPECT_TRUE(sync->requests.empty());
  EXPECT_TRUE(editor.saveData()) << "the next try writes";
  restart();
  EXPECT_NE(stored("2024-03-20").find("keep me"), std::string::npos);
}

// A format that fails on the worker thread does not leave the editor waiting for it (every
// later close would be refused as under way): the day is saved on the UI thread instead.
TEST_F(EditorController2Test, AFormatThatFailsOnTheWorkerIsSavedAtOnce) {
  const std::thread::id ui = std::this_thread::get_id();
  MarkDownEnv env;
  env.clock = &clock_;
  env.randomDigits = [ui] {
    if (std::this_thread::get_id() != ui) throw std::runtime_error("no random digits off the UI thread");
    return 7;
  };
  MarkDownEnv::install(env);
  EditorController2& editor = open("2024-03-20");
  type(editor, "keep me");
  std::optional<bool> saved;
  editor.saveDataLater([&](bool ok) { saved = ok; });
  ASSERT_TRUE(test::pumpUntil([&] { return saved.has_value(); })) << "the save never ended";
  EXPECT_TRUE(*saved);
  EXPECT_FALSE(editor.savePending()) << "the editor still waits for the failed format";
  EXPECT_NE(stored("2024-03-20").find("]keep me"), std::string::npos) << stored("2024-03-20");
}

TEST_F(EditorController2Test, ALineTurnedIntoAnEventLeavesTheDay) {
  std::vector<DayEventEditorRequest> opened;
  EditorController2::Deps deps;
  deps.openEventEditor = [&](DayEventEditorRequest r) { opened.push_back(std::move(r)); };
  EditorController2& editor = open("2024-03-20", deps);
  type(editor, "[id:0320100000001][tsp:1710900000]keep\n<font color=\"#FF0000\">call mum</font>");
  editor.contentController().setSelection(TextSelection::collapsed(40));  // in the second line
  editor.onEventButton(EEventType::reminder);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].kind, EEventType::reminder);
  EXPECT_EQ(opened[0].date, "2024-03-20");
  EXPECT_EQ(opened[0].text, "<font color=\"#FF0000\">call mum</font>");
  EXPECT_TRUE(opened[0].needSync);

  // The event editor stores the line with an id of its own: same text and colour.
  events->updateAndSaveEvent(test::makeEvent("event-20240320-100000-000-0", 2,
                                             "<font color=\"#FF0000\">[id:0320100000009]call mum</font>",
                                             "2024-03-20", R"({"FREQ":"DAILY","UNTIL":"20240320"})"));
  opened[0].onDone("event-20240320-100000-000-0");
  EXPECT_EQ(editor.contentController().text(), "[id:0320100000001][tsp:1710900000]keep\n");
  EXPECT_EQ(editor.dayEvents().size(), 1u);
}

TEST_F(EditorController2Test, EventCompletionIsPerDateAndAskedForAtSave) {
  auto weekly = test::makeEvent("event-20240313-100000-000-0", 1, "run", "2024-03-13", R"({"FREQ":"WEEKLY","BYWEEK":"WE"})");
  events->updateAndSaveEvent(weekly);
  EditorController2& editor = open("2024-03-20");
  ASSERT_EQ(editor.dayEvents().size(), 1u);
  editor.toggleEventComplete(editor.dayEvents()[0], true);
  EXPECT_TRUE(editor.isEventCompleted(*editor.dayEvents()[0]));
  const auto next = events->getEventByUniqueId("event-20240313-100000-000-0");
  EXPECT_FALSE(next->info.isCompleteDate("2024-03-27"));
  EXPECT_TRUE(editor.isEventUpdated());
  EXPECT_TRUE(editor.saveData());
  ASSERT_EQ(sync->requests.size(), 1u);
  EXPECT_EQ(sync->requests[0].type, ESyncType::event) << "nothing typed: only the event is synced";

  editor.toggleEventComplete(editor.dayEvents()[0], false);
  EXPECT_FALSE(editor.isEventCompleted(*editor.dayEvents()[0]));
}

TEST_F(EditorController2Test, AnEventDeletedInItsEditorAsksForASync) {
  std::vector<DayEventEditorRequest> opened;
  EditorController2::Deps deps;
  deps.openEventEditor = [&](DayEventEditorRequest r) { opened.push_back(std::move(r)); };
  auto event = test::makeEvent("event-20240320-100000-000-0", 1, "once", "2024-03-20", R"({"FREQ":"DAILY","UNTIL":"20240320"})");
  events->updateAndSaveEvent(event);
  EditorController2& editor = open("2024-03-20", deps);
  editor.onTapEvent(editor.dayEvents()[0]);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].uniqueId, "event-20240320-100000-000-0");
  EXPECT_FALSE(opened[0].needSync);

  opened[0].onDone(opened[0].uniqueId);  // saved, still on this date
  EXPECT_TRUE(sync->requests.empty());
  events->deleteEvent(events->getEventByUniqueId(opened[0].uniqueId));
  opened[0].onDone(opened[0].uniqueId);
  ASSERT_EQ(sync->requests.size(), 1u);
  EXPECT_EQ(sync->requests[0], (FakeSyncService::Request{ESyncType::event, true}));
}

TEST_F(EditorController2Test, DateAndDistance) {
  EditorController2& editor = open("");
  EXPECT_EQ(editor.editorDate(), "2024-03-20");
  EXPECT_EQ(editor.distanceText(), "");
  type(editor, "first day");
  editor.changeDate("2024-03-21");
  EXPECT_NE(stored("2024-03-20").find("first day"), std::string::npos) << "another date saves the open text first";
  EXPECT_EQ(editor.distanceText(), "1 day later");
  editor.changeDate("2024-03-19");
  EXPECT_EQ(editor.distanceText(), "1 day ago");
}

}  // namespace
}  // namespace moravin
