// Texts derived from records: the content without markup and the advance reminder rows in
// the interface language.
#include <fmt/printf.h>
#include <gtest/gtest.h>

#include "res/language/language_service.h"
#include "services/calendar/usermodel/event_table.h"
#include "services/calendar/usermodel/home_widget_helper.h"
#include "services/calendar/usermodel/item_table.h"
#include "services/calendar/usermodel/reminder_advance.h"
#include "storage/shared_pref/shared_pref.h"

namespace moravin {
namespace {

// An absent content is kept apart from an empty one in the input, though both are expected to give
// empty text.
struct PureCase {
  const char* name;
  std::optional<std::string> content;
  const char* pure;
};

// Items and events must strip alike, so each row is checked on both. The content is assigned
// directly, without the line-break clean-up of loading from a list; CR and LF then each break the
// line, and "a\r\nb" gets an empty line in between.
TEST(PureContent, StripsTheMarkupOfEveryLine) {
  const PureCase kCases[] = {
      {"absent", std::nullopt, ""},
      {"empty", "", ""},
      {"plain and completed", "buy milk\n[+]call mum", "buy milk\ncall mum"},
      {"trailing break gives an empty last line", "a\n", "a\n"},
      {"coloured line with id", "<font color=\"#ffff0000\">[id:0305080910123]red</font>", "red"},
      {"carriage return is a break of its own", "a\r\nb", "a\n\nb"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ItemTable item;
    item.it_content = c.content;
    EXPECT_EQ(item.pureContent(), c.pure);
    EventTable event;
    event.ev_content = c.content;
    EXPECT_EQ(event.pureContent(), c.pure);
  }
}

// The line text is kept between calls; it must follow every change of the plain field.
TEST(PureContent, LineTextFollowsTheContent) {
  EventTable event;
  EXPECT_EQ(event.lineText(), "");
  event.ev_content = "[+][id:0305080910123]call mum";
  EXPECT_EQ(event.lineText(), "call mum");
  event.ev_content = "<font color=\"#ffff0000\">red</font>";
  EXPECT_EQ(event.lineText(), "red");
  event.ev_content = "";
  EXPECT_EQ(event.lineText(), "");
  // A delay mark is not simply removed: it leaves a suffix behind the text.
  event.ev_content = "[delay:2024-03-10]late";
  EXPECT_EQ(event.lineText(), "late(3-3)");
  // The copy is taken after the line text has been worked out, so it must neither keep the old
  // text after its own change nor alter that of the original.
  EventTable copy = event;
  copy.ev_content = "other";
  EXPECT_EQ(copy.lineText(), "other");
  EXPECT_EQ(event.lineText(), "late(3-3)");
}

// The expected text is built from the same language entries, so the test does not depend on the
// current language. Three days avoids the separate entry for a single day.
TEST(ReminderAdvance, MakeTextInTheInterfaceLanguage) {
  const ReminderAdvance today{0, 9, 5, {}};
  EXPECT_EQ(today.makeText(), LanguageService::tr("notifyToday") + " (09:05)");
  const ReminderAdvance before{-3, 18, 30, {}};
  EXPECT_EQ(before.makeText(), fmt::sprintf(LanguageService::tr("notifyAdvance"), 3) + " (18:30)");
}

// Simplified Chinese, chs, has the file without a suffix; the other codes are appended to the
// name.
TEST(HomeWidgetHelper, GuideVideoOfTheInterfaceLanguage) {
  const struct {
    const char* code;
    const char* path;
  } kCases[] = {
      {"chs", "assets/videos_ios/ios_widget.mp4"},
      {"cht", "assets/videos_ios/ios_widget_cht.mp4"},
      {"usa", "assets/videos_ios/ios_widget_usa.mp4"},
      {"kor", "assets/videos_ios/ios_widget_kor.mp4"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(HomeWidgetHelper::getIOSWidgetVideoFile(c.code), c.path);
  }

  // Without an argument the current interface language decides.
  const std::string previous = SharedPref::getCurrentLanguage();
  // The language service takes codes such as "ko" and "zh_TW", which have to be mapped to the kor
  // and cht of the file names.
  LanguageService::getInstance().updateLanguage("ko");
  EXPECT_EQ(HomeWidgetHelper::getIOSWidgetVideoFile(), "assets/videos_ios/ios_widget_kor.mp4");
  LanguageService::getInstance().updateLanguage("zh_TW");
  EXPECT_EQ(HomeWidgetHelper::getIOSWidgetVideoFile(), "assets/videos_ios/ios_widget_cht.mp4");
  // The language is shared by the whole process, so it is put back for later tests. The checks
  // above are EXPECTs, so a failed one still reaches this line.
  LanguageService::getInstance().updateLanguage(previous);
}

}  // namespace
}  // namespace moravin
