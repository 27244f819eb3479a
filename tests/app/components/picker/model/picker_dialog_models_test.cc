// The choices of the number, multi, reminder and custom repeat dialogs.
#include <gtest/gtest.h>

#include "components/picker/model/custom_repeat_model.h"
#include "components/picker/model/multi_picker_model.h"
#include "components/picker/model/number_picker_model.h"
#include "components/picker/model/reminder_picker_model.h"
#include "res/language/translation_tables.h"

namespace moravin {
namespace {

TEST(NumberPickerModel, TypedTextAndButtons) {
  NumberPickerModel m(std::nullopt);
  EXPECT_EQ(m.text(), "1");
  // The replaced field is the text to write back, or nullopt when the typed text can stay; 007
  // stays as typed while the number is 7. The steps share one model, so each starts from the state
  // the last one left.
  struct Step {
    const char* typed;
    std::optional<std::string> replaced;
    long long number;
  };
  const Step steps[] = {{"", "1", 1}, {"0", "1", 1}, {"00", "1", 1}, {"007", std::nullopt, 7}, {"12", std::nullopt, 12}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.typed);
    EXPECT_EQ(m.onTextChanged(s.typed), s.replaced);
    EXPECT_EQ(m.number(), s.number);
  }
  // The second argument is how many characters the field already holds. Five fit in all: with 3
  // present, 789 is cut to 78, and with 5 nothing is let in.
  EXPECT_EQ(NumberPickerModel::filterInput("a1-2 3", 0), "123");
  EXPECT_EQ(NumberPickerModel::filterInput("789", 3), "78");
  EXPECT_EQ(NumberPickerModel::filterInput("1", 5), "");
  NumberPickerModel low(1);
  low.minus();
  EXPECT_EQ(low.number(), 1);
  NumberPickerModel high(99999);
  high.plus();
  EXPECT_EQ(high.number(), 100000);
  EXPECT_EQ(high.text(), "100000");  // six digits shown although only five may be typed
  EXPECT_EQ(NumberPickerModel(-3).number(), 1);
}

TEST(MultiPickerModel, ToggleMovesAndReports) {
  std::vector<int> callers{2, 0};
  MultiPickerModel m({"Mon", "Tue", "Wed"}, callers);
  // Index 2 starts out selected: the first toggle removes it and leaves {0}, the second appends
  // it, giving {0, 2}. The result keeps this order for the texts too.
  m.toggle(2);
  m.toggle(2);  // selected twice: still selected, now last
  EXPECT_EQ(m.selection(), (std::vector<int>{0, 2}));
  m.toggle(1);
  const auto [indexes, texts] = m.result();
  EXPECT_EQ(indexes, (std::vector<int>{0, 2, 1}));
  EXPECT_EQ(texts, (std::vector<std::string>{"Mon", "Wed", "Tue"}));
  EXPECT_EQ(callers, (std::vector<int>{2, 0}));  // the caller's list is untouched
  const auto [none, noTexts] = MultiPickerModel({"a"}, {}).result();
  EXPECT_TRUE(none.empty());
  EXPECT_TRUE(noTexts.empty());
}

ReminderAdvance advance(int d, int h, int m) {
  ReminderAdvance a;
  a.d = d;
  a.h = h;
  a.m = m;
  return a;
}

TEST(ReminderPickerModel, LimitsAndCustomRows) {
  using W = ReminderPickerModel::Warning;
  std::vector<ReminderAdvance> list;
  for (int i = 0; i < 7; ++i) list.push_back(advance(-i, 9, 0));
  ReminderPickerModel m(list, {0});
  EXPECT_EQ(m.tap(0), W::selectAtLeastOne);
  EXPECT_EQ(m.selection(), (std::vector<int>{0}));
  for (int i = 1; i < 5; ++i) EXPECT_EQ(m.tap(i), W::none);
  EXPECT_EQ(m.tap(5), W::selectUp2);  // a sixth
  EXPECT_EQ(m.selection().size(), 5u);
  // The day is passed as a positive count and stored negated, 3 as -3. With five already selected,
  // the new row lands at index 7 without being selected.
  EXPECT_EQ(m.addCustom(3, 8, 15), W::selectUp2);  // added, not selected
  EXPECT_EQ(m.advances().size(), 8u);
  EXPECT_EQ(m.advances().back(), advance(-3, 8, 15));
  EXPECT_TRUE(m.advances().back().c.value_or(false));
  EXPECT_FALSE(m.isSelected(7));
  // Dropping index 4 leaves four selected, so the next custom row can be selected, at index 8.
  EXPECT_EQ(m.tap(4), W::none);
  EXPECT_EQ(m.addCustom(0, 9, 0), W::none);  // equal to advance 0: still appended and selected
  const auto [indexes, picked] = m.result();
  EXPECT_EQ(indexes, (std::vector<int>{0, 1, 2, 3, 8}));
  EXPECT_EQ(picked.size(), 4u);  // advance 8 equals advance 0 and is reported once
  EXPECT_EQ(list.size(), 7u);    // the caller's list is untouched
}

TEST(ReminderPickerModel, StartsAndEmptyLists) {
  ReminderPickerModel empty({}, {});
  EXPECT_EQ(empty.customStart(), (std::array<int, 3>{0, 0, 0}));
  const auto [i, a] = empty.result();
  EXPECT_TRUE(i.empty());
  EXPECT_TRUE(a.empty());
  ReminderAdvance noTime;
  noTime.d = 0;
  // Only the time is taken over from the advance: the day starts at 0 although d is -1, and a
  // missing time gives 0 and 0.
  EXPECT_EQ(ReminderPickerModel({advance(-1, 7, 45)}, {0}).customStart(), (std::array<int, 3>{0, 7, 45}));
  EXPECT_EQ(ReminderPickerModel({noTime}, {0}).customStart(), (std::array<int, 3>{0, 0, 0}));
}

// A key the table lacks comes back unchanged, so a missing translation shows up as the key in the
// summary.
CustomRepeatModel::Translate tableOf(TranslationTables::TableId id) {
  return [id](std::string_view key) { return std::string(TranslationTables::text(id, key).value_or(key)); };
}

TEST(CustomRepeatModel, SummariesInEnglishAndChinese) {
  struct Case {
    const char* name;
    std::array<int, 2> selecteds;
    std::vector<EWeek> weeks;
    const char* en;
    const char* zh;
  };
  // The selecteds are rows counted from 0: the first plus 1 is the number, so 98 reads 99; the
  // second picks days, weeks or months, and 7 gives an empty text. Weekdays count only for weeks,
  // and with none chosen the blanks around them remain.
  const Case cases[] = {
      {"every day", {0, 0}, {}, "Repeat every 1 days", "每 1日 重复"},
      {"weeks sorted", {1, 1}, {EWeek::WE, EWeek::MO}, "Repeat every 2 weeks Mon、Wed", "每 2周 周一、周三 重复"},
      {"weeks, none chosen", {0, 1}, {}, "Repeat every 1 weeks ", "每 1周  重复"},
      {"months", {98, 2}, {EWeek::SU}, "Repeat every 99 months", nullptr},
      {"bad unit", {0, 7}, {}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CustomRepeatModel en(c.selecteds, c.weeks);
    EXPECT_EQ(en.titleTips(tableOf(TranslationTables::TableId::en)), c.en);
    if (c.zh) {
      // Chinese gets a fresh model because titleTips sorts the weekdays it holds, and the English
      // call would have left them in order already.
      CustomRepeatModel zh(c.selecteds, c.weeks);
      EXPECT_EQ(zh.titleTips(tableOf(TranslationTables::TableId::zh_CN)), c.zh);
    }
  }
  CustomRepeatModel sorted({0, 1}, {EWeek::WE, EWeek::MO});
  (void)sorted.titleTips(tableOf(TranslationTables::TableId::en));
  EXPECT_EQ(sorted.weeks(), (std::vector<EWeek>{EWeek::MO, EWeek::WE}));
}

TEST(CustomRepeatModel, TheLastWeekdayStays) {
  CustomRepeatModel m({0, 1}, {EWeek::TU});
  // The only weekday can't be switched off, and false reports the refusal. Tuesday can go once
  // Friday has been added.
  EXPECT_FALSE(m.toggleWeek(EWeek::TU));
  EXPECT_EQ(m.weeks(), (std::vector<EWeek>{EWeek::TU}));
  EXPECT_TRUE(m.toggleWeek(EWeek::FR));
  EXPECT_TRUE(m.toggleWeek(EWeek::TU));
  EXPECT_EQ(m.weeks(), (std::vector<EWeek>{EWeek::FR}));
}

}  // namespace
}  // namespace moravin
