#include "modules/editor/controllers/editor_controller.h"

#include <gtest/gtest.h>
#include <glibmm/main.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/registry.h"
#include "services/calendar/calendar_config_service.h"
#include "tests/app/modules/editor/controllers/day_editor_test.h"
#include "tests/support/full_disk.h"
#include "res/language/language_service.h"
#include "utils/audio_util/audio_util.h"
#include "utils/file_sync.h"
#include "utils/toast_util.h"

namespace moravin {
namespace {

using test::FakeSyncService;

const std::string P = "\u200B";

// The first day editor over real data services on temporary boxes, with a fake sync.
class EditorControllerTest : public test::DayEditorTest {
 protected:
  void SetUp() override {
    test::DayEditorTest::SetUp();
    AudioUtil::Settings tone;
    tone.toneOn = [this] {
      ++tones;
      return false;  // counted, not played
    };
    AudioUtil::install(std::move(tone));
  }
  void TearDown() override {
    AudioUtil::install({});
    test::DayEditorTest::TearDown();
  }

  EditorController& open(const std::string& date, EditorController::Deps deps = {}) {
    Registry::instance().remove<EditorController>(true);
    return Registry::instance().put(std::make_unique<EditorController>(date, std::move(deps)));
  }
  // The field now holds `text` with the caret at `caret` (end when negative).
  static void type(EditorController& editor, const std::string& text, int caret = -1) {
    editor.field().setValue(text, TextSelection::collapsed(caret < 0 ? TextEditingController::charCount(text) : caret));
  }
  // The rows stop moving (taps wait for that).
  static void settle(EditorController& editor) {
    while (!editor.lineReady()) Glib::MainContext::get_default()->iteration(true);
  }
  static std::vector<std::string> texts(const EditorController& editor) {
    std::vector<std::string> out;
    for (const ContentLine& line : editor.lines()) out.push_back(line.look.text);
    return out;
  }
  CalendarConfigService& config() {
    if (auto* found = CalendarConfigService::maybe()) return *found;
    return Registry::instance().put(std::make_unique<CalendarConfigService>(), true);
  }

  int tones = 0;
};

TEST_F(EditorControllerTest, RowsOfTheStoredTextAndTheEmptyDay) {
  writeDay("2024-03-20",
           "\n  [id:0320100000001][tsp:1710900000]买牛奶 🥛  \n<font color=\"#FF0000\">[+]call mum</font>\n"
           "[delay:2024-03-25]late");
  EditorController& editor = open("2024-03-20");
  ASSERT_EQ(editor.lines().size(), 4u);
  EXPECT_EQ(texts(editor)[1], "买牛奶 🥛") << "white space around a line is dropped";
  EXPECT_TRUE(editor.lines()[2].look.completed);
  EXPECT_EQ(editor.lines()[2].look.color, std::optional<std::uint32_t>(0xFFFF0000u));
  EXPECT_EQ(editor.lines()[3].look.delay, std::optional<std::string>("2024-03-25"));
  EXPECT_NE(editor.lines()[3].look.text, "late") << "a delayed line shows the day it first stood";
  EXPECT_EQ(editor.focusIndex(), 3);
  EXPECT_EQ(editor.field().text(), P + editor.lines()[3].look.text);

  // An empty day: one empty row, no prefix; the first character gets the prefix in
  // front and the caret behind it.
  EditorController& empty = open("2024-03-21");
  ASSERT_EQ(texts(empty), std::vector<std::string>{""});
  EXPECT_EQ(empty.field().text(), "");
  type(empty, "买");
  EXPECT_EQ(empty.field().text(), P + "买");
  EXPECT_EQ(empty.field().selection(), TextSelection::collapsed(2));
  EXPECT_EQ(texts(empty), std::vector<std::string>{"买"});
}

TEST_F(EditorControllerTest, EnterSplitsPasteAddsRowsBackspaceJoins) {
  writeDay("2024-03-20", "first\n<font color=\"#FF0000\">[delay:2024-03-25][+]red🥛done</font>");
  EditorController& editor = open("2024-03-20");
  const ContentLine::Look red = editor.lines()[1].look;
  const std::string redText = red.text;  // "red🥛done" with its delay suffix

  // Enter at the end of a completed coloured row: a plain new row.
  type(editor, P + redText + "\n");
  ASSERT_EQ(editor.lines().size(), 3u);
  EXPECT_EQ(editor.lines()[2].look, ContentLine::Look{});
  EXPECT_EQ(editor.focusIndex(), 2);
  EXPECT_EQ(editor.field().text(), P);
  EXPECT_FALSE(editor.lineReady());

  // Typing while the rows still move lands in the new row.
  type(editor, P + "x");
  EXPECT_EQ(texts(editor)[2], "x");
  settle(editor);
  EXPECT_EQ(texts(editor)[2], "x");

  // Enter in the middle of the coloured row: the rest keeps completion, colour and delay.
  editor.onTapLine(1, 3);
  EXPECT_EQ(editor.field().selection(), TextSelection::collapsed(4));
  type(editor, P + "red\n" + redText.substr(3), 5);
  ASSERT_EQ(editor.lines().size(), 4u);
  EXPECT_EQ(texts(editor)[1], "red");
  EXPECT_EQ(editor.lines()[2].look.text, redText.substr(3));
  EXPECT_TRUE(editor.lines()[2].look.completed);
  EXPECT_EQ(editor.lines()[2].look.color, red.color);
  EXPECT_EQ(editor.lines()[2].look.delay, red.delay);
  EXPECT_EQ(editor.focusIndex(), 2);
  EXPECT_EQ(editor.field().selection(), TextSelection::collapsed(1));

  // Backspace at the start of that row joins it to "red": the joined row keeps the look
  // of the row above, the caret sits at the joint.
  type(editor, redText.substr(3), 0);
  ASSERT_EQ(editor.lines().size(), 3u);
  EXPECT_EQ(texts(editor)[1], redText);
  EXPECT_EQ(editor.focusIndex(), 1);
  EXPECT_EQ(editor.field().selection(), TextSelection::collapsed(4));

  // Three pasted lines into the coloured row: the first stays in the row, two new rows
  // follow, the empty one plain, the other completed and coloured but without delay.
  settle(editor);
  editor.onTapLine(1, 100);
  EXPECT_EQ(editor.field().selection(), TextSelection::collapsed(1 + TextEditingController::charCount(redText)));
  type(editor, P + redText + "\n\n粘贴 e\u0301");
  ASSERT_EQ(texts(editor), (std::vector<std::string>{"first", redText, "", "粘贴 e\u0301", "x"}));
  EXPECT_EQ(editor.lines()[2].look, ContentLine::Look{});
  EXPECT_EQ(editor.lines()[3].look, (ContentLine::Look{"粘贴 e\u0301", true, red.color, std::nullopt}));
  EXPECT_EQ(editor.focusIndex(), 3);
  EXPECT_EQ(editor.field().selection(), TextSelection::collapsed(1 + 5));

  // Backspace at the start of the first row has nothing to join with: the prefix comes back.
  settle(editor);
  editor.onTapLine(0, 0);
  type(editor, "first", 0);
  EXPECT_EQ(editor.field().text(), P + "first");
  EXPECT_EQ(editor.field().selection(), TextSelection::collapsed(1));
  EXPECT_EQ(editor.lines().size(), 5u);

  // A selection holding the prefix replaced on another row: the row keeps the new text.
  settle(editor);
  editor.onTapLine(4, 1);
  type(editor, "y", 1);
  EXPECT_EQ(editor.field().text(), P + "y");
  EXPECT_EQ(texts(editor)[4], "y");
  EXPECT_EQ(editor.lines().size(), 5u);
  // Text typed in front of the prefix stays in the row.
  type(editor, "z" + P + "y", 1);
  EXPECT_EQ(editor.field().text(), P + "zy");
  EXPECT_EQ(texts(editor)[4], "zy");
}

TEST_F(EditorControllerTest, CompletionSortsWhenAskedAndKeepsTheFocusedRow) {
  writeDay("2024-03-20", "a\nb\nc");
  EditorController& editor = open("2024-03-20");
  config().cellCompleteSort(false);
  editor.toggleComplete(0, true);
  EXPECT_EQ(texts(editor), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(tones, 1);
  editor.toggleComplete(0, false);
  EXPECT_EQ(tones, 1) << "reopening a row plays nothing";

  config().cellCompleteSort(true);
  editor.onTapLine(1, 0);
  editor.toggleComplete(0, true);
  EXPECT_EQ(texts(editor), (std::vector<std::string>{"b", "c", "a"}));
  EXPECT_EQ(editor.focusIndex(), 0) << "the focus stays on b";
  EXPECT_EQ(editor.findLastFocusedLine(editor.lines()[2].look), 2);
  editor.toggleSelectComplete();
  EXPECT_EQ(texts(editor), (std::vector<std::string>{"c", "b", "a"}));
  EXPECT_EQ(editor.focusIndex(), 1);
  EXPECT_EQ(tones, 3);
}

TEST_F(EditorControllerTest, SavesOnlyWhatChangedAndKeepsLineIds) {
  writeDay("2024-03-20", "[id:0320090000001][tsp:1710900000]kept\n[id:0320090000002][tsp:1710900000][iid:ev-1]edited");
  sync->requests.clear();
  EditorController& editor = open("2024-03-20");
  const auto mdate = items->getItemByDate("2024-03-20")->it_mdate;
  EXPECT_TRUE(editor.saveData());
  EXPECT_EQ(items->getItemByDate("2024-03-20")->it_mdate, mdate) << "an unchanged day is not written";
  EXPECT_TRUE(sync->requests.empty());

  setNow(2024, 3, 20, 11, 0);
  type(editor, P + "edited!");
  type(editor, P + "edited!\n\n\n");
  const std::string now = std::to_string(clock_.now().millisecondsSinceEpoch() / 1000);
  EXPECT_TRUE(editor.saveData());
  EXPECT_EQ(stored("2024-03-20"), "[id:0320090000001][tsp:1710900000]kept\n[id:0320090000002][tsp:" + now +
                                      "][iid:ev-1]edited!")
      << "trailing empty rows are not written";
  ASSERT_EQ(sync->requests.size(), 1u);
  EXPECT_EQ(sync->requests[0], (FakeSyncService::Request{ESyncType::data, true}));

  // Save and the close hook: one write.
  setNow(2024, 3, 20, 11, 5);
  EXPECT_TRUE(editor.saveData());
  Registry::instance().remove<EditorController>(true);
  EXPECT_EQ(sync->requests.size(), 1u);

  // Rows typed new get fresh ids that differ from each other.
  EditorController& again = open("2024-03-20");
  type(again, P + "edited!\nn1\nn2");
  EXPECT_TRUE(again.saveData());
  const std::string text = stored("2024-03-20");
  std::vector<std::optional<std::string>> newIds;
  for (const auto& line : again.lines()) {
    if (line.look.text == "n1" || line.look.text == "n2") newIds.push_back(line.id);
  }
  ASSERT_EQ(newIds.size(), 2u);
  EXPECT_NE(newIds[0], newIds[1]);
  EXPECT_NE(text.find("]n1\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("tsp:0"), std::string::npos) << text;

  // With line ids switched off, rows are written plain and an unchanged day stays.
  MarkDownEnv env = MarkDownEnv::global();
  env.autoIdEnabled = [] { return false; };
  MarkDownEnv::install(env);
  writeDay("2024-03-22", "plain");
  sync->requests.clear();
  EditorController& plain = open("2024-03-22");
  type(plain, P + "plain\nmore");
  EXPECT_TRUE(plain.saveData());
  EXPECT_EQ(stored("2024-03-22"), "plain\nmore");
  EXPECT_TRUE(plain.saveData());
  EXPECT_EQ(sync->requests.size(), 1u);
}

TEST_F(EditorControllerTest, ReadonlyFailedWritesAndAnotherAccount) {
  EditorController& editor = open("2024-03-20");
  type(editor, "keep me");
  const FileSync::Ops real = FileSync::setOps({[](int) { return -1; }, [](int) { return -1; }});
  EXPECT_FALSE(editor.saveData());
  FileSync::setOps(real);
  EXPECT_EQ(ToastUtil::currentText(), LanguageService::tr("saveFailed"));
  EXPECT_EQ(texts(editor), std::vector<std::string>{"keep me"});
  EXPECT_TRUE(sync->requests.empty());
  EXPECT_TRUE(editor.saveData()) << "the next try writes";
  EXPECT_NE(stored("2024-03-20").find("keep me"), std::string::npos);

  type(editor, P + "another account's day");
  subs->setCurrentSubAccount(5);
  EXPECT_TRUE(editor.saveData());
  subs->setCurrentSubAccount(0);
  EXPECT_EQ(stored("2024-03-20").find("another"), std::string::npos);

  makeReadonly();
  sync->requests.clear();
  EditorController& readonly = open("2024-03-20");
  type(readonly, P + "typed");
  EXPECT_EQ(texts(readonly), std::vector<std::string>{"keep me"});
  readonly.toggleComplete(0, true);
  EXPECT_EQ(ToastUtil::currentText(), LanguageService::tr("subAccountReadonly"));
  readonly.toggleSelectColor(0xFF00FF00u);
  readonly.toggleBgColor(0xFF112233u);
  EXPECT_EQ(readonly.lines()[0].look, (ContentLine::Look{"keep me"}));
  EXPECT_EQ(readonly.bgColor(), std::nullopt);
  Registry::instance().remove<EditorController>(true);
  EXPECT_TRUE(sync->requests.empty());
}

// A tick whose write does not reach the disk leaves the event as stored: not completed,
// not marked for upload, no tone, and the save warning; with room again it is stored.
TEST_F(EditorControllerTest, AnEventTickThatCannotBeWrittenStaysOpen) {
  const std::string id = "event-20240313-100000-000-0";
  events->updateAndSaveEvent(test::makeEvent(id, 1, "run", "2024-03-13", R"({"FREQ":"WEEKLY","BYWEEK":"WE"})"));
  EditorController& editor = open("2024-03-20");
  ASSERT_EQ(editor.dayEvents().size(), 1u);
  const auto event = editor.dayEvents()[0];
  const auto info = event->ev_info();
  const auto mdate = event->ev_mdate;
  ToastUtil::success("-");
  {
    test::FullDisk full;
    editor.toggleEventComplete(event, true);
  }
  EXPECT_FALSE(editor.isEventCompleted(*event));
  EXPECT_EQ(event->ev_info(), info);
  EXPECT_EQ(event->ev_mdate, mdate);
  EXPECT_FALSE(editor.isEventUpdated()) << "nothing to upload";
  EXPECT_EQ(tones, 0);
  EXPECT_EQ(ToastUtil::currentText(), LanguageService::tr("saveFailed"));
  restart();
  EXPECT_FALSE(events->getEventByUniqueId(id)->info.isCompleteDate("2024-03-20"));

  EditorController& again = open("2024-03-20");
  again.toggleEventComplete(again.dayEvents()[0], true);
  EXPECT_EQ(tones, 1);
  restart();
  EXPECT_TRUE(events->getEventByUniqueId(id)->info.isCompleteDate("2024-03-20"));
}

TEST_F(EditorControllerTest, ColoursDatesEventsAndHistory) {
  std::vector<DayEventEditorRequest> opened;
  std::vector<std::string> histories;
  std::function<void()> restore;
  EditorController::Deps deps;
  deps.openEventEditor = [&](DayEventEditorRequest r) { opened.push_back(std::move(r)); };
  deps.openHistory = [&](const std::string& id, std::function<void()> onRecover) {
    histories.push_back(id);
    restore = std::move(onRecover);
  };
  EditorController& editor = open("", deps);
  EXPECT_EQ(editor.editorDate(), "2024-03-20");
  type(editor, "tinted");
  editor.toggleSelectColor(0xFF00FF00u);
  editor.toggleBgColor(0xFF112233u);

  // Another date saves the open text first.
  editor.changeDate("2024-03-21");
  EXPECT_EQ(stored("2024-03-20").find("<font color=\"#00FF00\">"), 0u) << stored("2024-03-20");
  EXPECT_EQ(items->getItemByDate("2024-03-20")->it_bgcolor, std::optional<std::string>("332211"));
  EXPECT_EQ(editor.editorDate(), "2024-03-21");
  EXPECT_EQ(editor.bgColor(), std::nullopt);

  // A new event from the bottom bar opens as a sheet and re-reads the day's events.
  editor.onEventButton(EEventType::countdown);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].kind, EEventType::countdown);
  EXPECT_EQ(opened[0].date, "2024-03-21");
  EXPECT_TRUE(opened[0].needSync);
  EXPECT_TRUE(opened[0].bottomSheet);
  events->updateAndSaveEvent(test::makeEvent("event-20240321-100000-000-0", 3, "trip", "2024-03-21",
                                             R"({"FREQ":"DAILY","UNTIL":"20240321"})"));
  opened[0].onDone("event-20240321-100000-000-0");
  EXPECT_EQ(editor.dayEvents().size(), 1u);

  // The history saves the open text first; a restore reloads the day.
  type(editor, P + "before history");
  editor.history();
  ASSERT_EQ(histories.size(), 1u);
  EXPECT_EQ(histories[0], items->getItemByDate("2024-03-21")->it_unique_id.value_or(""));
  EXPECT_NE(stored("2024-03-21").find("before history"), std::string::npos);
  writeDay("2024-03-21", "restored");
  restore();
  EXPECT_EQ(texts(editor), std::vector<std::string>{"restored"});
}

}  // namespace
}  // namespace moravin
