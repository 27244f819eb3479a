// The host against the desktop's real calendar store: this program runs its live tests
// again inside private D-Bus sessions whose bus, and so every daemon it starts, has a
// temporary HOME and XDG_* of its own: once on a bus that starts the calendar store on
// demand, once on a bus without one.
#include "utils/sys_calendar/sys_calendar_host.h"

#include <gtest/gtest.h>
#include <libecal/libecal.h>

#include <cstdlib>
#include <string>

#include "app/services/channel/channel_fixture.h"
#include "services/calendar/usermodel/event_table.h"
#include "support/child_process.h"
#include "support/scoped_time_zone.h"
#include "utils/date_util/date_time.h"
#include "utils/markdown/mark_down.h"
#include "utils/sys_calendar/sys_calendar_reader.h"

namespace moravin {
namespace {

// Runs the calendar import against a real store by starting this same program again as a child
// inside a private D-Bus session. The outer tests launch the child with a filter and an
// environment variable; the live tests look for that variable and skip without it. In the child,
// Store seeds calendars through libecal, the fixture puts a real SysCalendarHost on the channel,
// and the results are read from the toast, the day items and the event table. Seeding must be
// finished before the import starts.
const char* liveSession() { return std::getenv("MORAVIN_EDS_SESSION"); }

// Returns the child's exit status, so a failing live test there fails the outer test here. The
// temporary home must outlive the child, which holds because runChild's result is only available
// once the child has ended. The memory backend keeps GSettings from reading or writing the user's
// stored settings.
int runSession(bool store, const char* filter) {
  test::TempHome home;  // the store's daemons keep their files here
  return test::runChild({"dbus-run-session", "--config-file=" + test::writeBusConfig(home, store), "--",
                         test::selfPath(), std::string("--gtest_filter=") + filter},
                        {{"MORAVIN_EDS_SESSION", store ? "store" : "empty"}, {"GSETTINGS_BACKEND", "memory"}});
}

// The filter has to match the suite names declared by the aliases further down; renaming one means
// changing the other.
TEST(SysCalendarSession, WithTheCalendarStore) { EXPECT_EQ(runSession(true, "SysCalendarLive.*"), 0); }
TEST(SysCalendarSession, WithoutACalendarStore) { EXPECT_EQ(runSession(false, "SysCalendarNoStore.*"), 0); }

// Fails the test with the error's message and frees it.
bool check(bool ok, GError* error, const char* what) {
  // The flag decides, not the error: a call can fail without setting one, and the text is then
  // just "failed".
  if (!ok) ADD_FAILURE() << what << ": " << (error ? error->message : "failed");
  // This clears the local copy of the pointer only. After a failure the caller's own pointer
  // refers to freed memory and must not be used again.
  g_clear_error(&error);
  return ok;
}

// Seeds and edits calendars of the store with the same library the host reads with.
class Store {
 public:
  // Opens the registry, takes the built-in calendar, adds a second one named Work and connects a
  // client to each. Without a registry it returns early with the other pointers still null, which
  // ready() then reports.
  Store() {
    GError* error = nullptr;
    registry_ = e_source_registry_new_sync(nullptr, &error);
    if (!check(registry_ != nullptr, error, "registry")) return;
    personal_ = e_source_registry_ref_builtin_calendar(registry_);
    work_ = e_source_new(nullptr, nullptr, &error);
    // Parent, name and backend have to be set before the commit below, which hands the source's
    // data to the registry.
    e_source_set_parent(work_, "local-stub");
    e_source_set_display_name(work_, "Work");
    e_source_backend_set_backend_name(
        E_SOURCE_BACKEND(e_source_get_extension(work_, E_SOURCE_EXTENSION_CALENDAR)), "local");
    check(e_source_registry_commit_source_sync(registry_, work_, nullptr, &error), error, "second calendar");
    personalClient_ = connect(personal_);
    workClient_ = connect(work_);
  }
  // Releases the clients before the sources and the registry they came from. Pointers left null by
  // a failed setup are skipped.
  ~Store() {
    for (gpointer p : {static_cast<gpointer>(personalClient_), static_cast<gpointer>(workClient_),
                       static_cast<gpointer>(personal_), static_cast<gpointer>(work_),
                       static_cast<gpointer>(registry_)}) {
      if (p) g_object_unref(p);
    }
  }

  // To be asserted before any other member is used, as the uid getters and the edits need live
  // objects.
  [[nodiscard]] bool ready() const { return personalClient_ && workClient_; }
  [[nodiscard]] std::string personalUid() const { return e_source_get_uid(personal_); }
  [[nodiscard]] std::string workUid() const { return e_source_get_uid(work_); }
  ECalClient* personal() { return personalClient_; }
  ECalClient* work() { return workClient_; }

  // The body is a run of iCalendar property lines, each ending in CRLF, since END:VEVENT is
  // appended directly to it. Text that does not parse gives a null event; the create call is then
  // skipped and the failure reported without a message.
  static bool add(ECalClient* client, const std::string& body) {
    ICalComponent* event = i_cal_component_new_from_string(("BEGIN:VEVENT\r\n" + body + "END:VEVENT\r\n").c_str());
    GError* error = nullptr;
    const bool ok = check(event && e_cal_client_create_object_sync(client, event, E_CAL_OPERATION_FLAG_NONE, nullptr,
                                                                   nullptr, &error),
                          error, "create");
    if (event) g_object_unref(event);
    return ok;
  }

  // Stores a changed single occurrence of a series.
  static bool detach(ECalClient* client, const std::string& body) {
    // The body needs the UID of the series and a RECURRENCE-ID naming the original start of the
    // occurrence. With E_CAL_OBJ_MOD_THIS only that occurrence changes and the rest of the series
    // stays.
    ICalComponent* event = i_cal_component_new_from_string(("BEGIN:VEVENT\r\n" + body + "END:VEVENT\r\n").c_str());
    GError* error = nullptr;
    const bool ok = check(e_cal_client_modify_object_sync(client, event, E_CAL_OBJ_MOD_THIS,
                                                          E_CAL_OPERATION_FLAG_NONE, nullptr, &error),
                          error, "detach");
    g_object_unref(event);
    return ok;
  }

  // Fetches the stored event, changes only its summary and writes it back under the same UID, so a
  // later import can recognise it as the one it already has.
  static bool retitle(ECalClient* client, const char* uid, const char* title) {
    ICalComponent* event = nullptr;
    GError* error = nullptr;
    if (!check(e_cal_client_get_object_sync(client, uid, nullptr, &event, nullptr, &error), error, "get")) return false;
    i_cal_component_set_summary(event, title);
    const bool ok = check(e_cal_client_modify_object_sync(client, event, E_CAL_OBJ_MOD_ALL,
                                                          E_CAL_OPERATION_FLAG_NONE, nullptr, &error),
                          error, "modify");
    g_object_unref(event);
    return ok;
  }

 private:
  // The caller owns the returned client, which the destructor releases. A failed connection is
  // recorded as a test failure and gives null.
  static ECalClient* connect(ESource* source) {
    GError* error = nullptr;
    EClient* client = e_cal_client_connect_sync(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, 1, nullptr, &error);
    check(client != nullptr, error, "connect");
    return client ? E_CAL_CLIENT(client) : nullptr;
  }

  ESourceRegistry* registry_ = nullptr;
  ESource* personal_ = nullptr;
  ESource* work_ = nullptr;
  ECalClient* personalClient_ = nullptr;
  ECalClient* workClient_ = nullptr;
};

// Takes the channel fixture and replaces its host with the real one, so that an import requested
// through ChannelUtil reaches the calendar store.
class SysCalendarLiveFixture : public test::ChannelFixture {
 protected:
  void SetUp() override {
    if (liveSession() == nullptr) GTEST_SKIP() << "runs inside the private D-Bus sessions above";
    ChannelFixture::SetUp();
    host_.reset();  // the real host takes its end of the channel
    sysHost_ = std::make_unique<SysCalendarHost>(messenger_);
  }
  void TearDown() override {
    // TearDown runs even when SetUp skipped, and in that case the base was never set up.
    if (liveSession() == nullptr) return;
    // The host was built on the fixture's messenger, so it goes before the base is torn down.
    sysHost_.reset();
    ChannelFixture::TearDown();
  }

  // Runs one import through the channel and waits for its toast.
  void importOnce() {
    // The wait below ends at the first non-empty toast, so the text of an earlier import must not
    // still be showing when it starts.
    ToastUtil::init(nullptr);
    ChannelUtil::syncSysCalendar();
    // The store's daemons start on the first read: allow them time, bounded.
    ASSERT_TRUE(test::pumpUntil([] { return !ToastUtil::currentText().empty(); }));
  }

  // Parses the whole content of the day as a single line, so it suits days that hold one entry. A
  // day without content parses as empty text.
  [[nodiscard]] MarkDown onlyLine(const std::string& date) {
    MarkDown line;
    line.parse(items_->getItemByDate(date)->it_content.value_or(""));
    return line;
  }

  // Fixes the local zone at eight hours ahead of UTC; the expected dates and the reminder time
  // depend on it.
  test::ScopedTimeZone zone_{"Asia/Shanghai"};
  std::unique_ptr<SysCalendarHost> sysHost_;
};

using SysCalendarLive = SysCalendarLiveFixture;
using SysCalendarNoStore = SysCalendarLiveFixture;

// Seeds both calendars with single, all-day, repeating, changed and cancelled events, imports
// them, imports again to show that nothing is doubled or rewritten, and last edits a title in the
// store.
TEST_F(SysCalendarLive, ImportsEveryCalendarOnceAndFollowsAnEditedTitle) {
  Store store;
  ASSERT_TRUE(store.ready());
  ASSERT_TRUE(Store::add(store.personal(), "UID:standup-1\r\nSUMMARY:Standup\r\nDTSTART:20240321T013000Z\r\n"
                                           "DTEND:20240321T020000Z\r\n"));
  ASSERT_TRUE(Store::add(store.personal(), "UID:holiday-1\r\nSUMMARY:Holiday\r\nDTSTART;VALUE=DATE:20240322\r\n"
                                           "DTEND;VALUE=DATE:20240323\r\n"));
  ASSERT_TRUE(Store::add(store.personal(), "UID:gym-1\r\nSUMMARY:Gym\r\nDTSTART:20240321T013000Z\r\n"
                                           "RRULE:FREQ=WEEKLY;BYDAY=TH\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\n"
                                           "DESCRIPTION:Gym\r\nTRIGGER:-PT10M\r\nEND:VALARM\r\n"));
  // Moves the second Thursday from 01:30 to 03:00 UTC under a new title. It belongs to gym-1 and
  // must not count as an event of its own.
  ASSERT_TRUE(Store::detach(store.personal(), "UID:gym-1\r\nSUMMARY:Gym late\r\nDTSTART:20240328T030000Z\r\n"
                                              "RECURRENCE-ID:20240328T013000Z\r\n"));
  // The colon and the bracket check that an unusual UID still gives a line whose aid reads back as
  // the expected hash.
  ASSERT_TRUE(Store::add(store.personal(), "UID:odd:uid]1\r\nSUMMARY:Odd\r\nDTSTART:20240323T013000Z\r\n"));
  ASSERT_TRUE(Store::add(store.work(), "UID:rent-1\r\nSUMMARY:Rent\r\nDTSTART:20240401T020000Z\r\n"
                                       "RRULE:FREQ=MONTHLY;BYMONTHDAY=1\r\n"));
  ASSERT_TRUE(Store::add(store.work(), "UID:bday-1\r\nSUMMARY:Birthday\r\nDTSTART;VALUE=DATE:20240515\r\n"
                                       "RRULE:FREQ=YEARLY;UNTIL=20300101\r\n"));
  ASSERT_TRUE(Store::add(store.work(), "UID:gone-1\r\nSUMMARY:Gone\r\nDTSTART:20240324T013000Z\r\n"
                                       "STATUS:CANCELLED\r\n"));

  // A request while a read runs is ignored.
  ASSERT_TRUE(sysHost_->startRead());
  EXPECT_FALSE(sysHost_->startRead());
  ASSERT_TRUE(test::pumpUntil([] { return !ToastUtil::currentText().empty(); }));
  // Standup, Holiday, Gym, Odd, Rent and Birthday make six; the changed Gym occurrence and the
  // cancelled event are not counted.
  EXPECT_EQ(ToastUtil::currentText(), "Successfully import 6 data");

  const std::string personal = store.personalUid();
  const std::string work = store.workUid();
  struct Line {
    const char* date;
    const char* text;
    std::string hash;
  };
  // Events that do not repeat become text lines on their day. The hash takes the calendar's uid as
  // well as the event's.
  const Line lines[] = {{"2024-03-21", "Standup", SysCalendarReader::hashCode(personal, "standup-1")},
                        {"2024-03-22", "Holiday", SysCalendarReader::hashCode(personal, "holiday-1")},
                        {"2024-03-23", "Odd", SysCalendarReader::hashCode(personal, "odd:uid]1")}};
  for (const Line& l : lines) {
    SCOPED_TRACE(l.date);
    const MarkDown line = onlyLine(l.date);
    EXPECT_EQ(line.text, l.text);
    EXPECT_EQ(line.aid, l.hash);
  }
  EXPECT_EQ(items_->getItemByDate("2024-03-24")->it_content, std::nullopt) << "a cancelled event stays out";

  const auto gym = events_->getSysDataByHash(SysCalendarReader::hashCode(personal, "gym-1"));
  ASSERT_NE(gym, nullptr);
  EXPECT_EQ(gym->ev_type, 2);
  EXPECT_EQ(gym->rule->FREQ, "WEEKLY");
  EXPECT_EQ(gym->rule->BYWEEK, "TH");
  // 01:30 UTC is 09:30 in Shanghai. The expected reminder is the event's own start time, without
  // the alarm's ten-minute lead.
  EXPECT_EQ(gym->ev_reminder(), "P0DT9H30M0S");
  const auto rent = events_->getSysDataByHash(SysCalendarReader::hashCode(work, "rent-1"));
  ASSERT_NE(rent, nullptr);
  EXPECT_EQ(rent->rule->FREQ, "MONTHLY");
  EXPECT_EQ(rent->rule->BYMONTHDAY, 1);
  EXPECT_TRUE(rent->ev_start_date->starts_with("2024-04-01"));
  const auto birthday = events_->getSysDataByHash(SysCalendarReader::hashCode(work, "bday-1"));
  ASSERT_NE(birthday, nullptr);
  EXPECT_EQ(birthday->rule->FREQ, "YEARLY");
  // The seeded rule names no month; the 5 comes from the start date, 15 May.
  EXPECT_EQ(birthday->rule->BYMONTH, 5);
  // An end given as a bare date is expected to run to the last second of that day.
  EXPECT_EQ(birthday->rule->UNTIL, "20300101T235959");
  // Only the repeating events are in the table: Gym, Rent and Birthday.
  EXPECT_EQ(events_->getAllEvents(true).size(), 3u);

  // Again: the same toast, nothing changed.
  const std::string day21 = items_->getItemByDate("2024-03-21")->it_content.value_or("");
  // Copied before the second import, so an unchanged stamp shows that the import did not touch the
  // event.
  const std::string gymModified = gym->ev_mdate.value_or("");
  importOnce();
  EXPECT_EQ(ToastUtil::currentText(), "Successfully import 6 data");
  EXPECT_EQ(items_->getItemByDate("2024-03-21")->it_content.value_or(""), day21);
  EXPECT_EQ(gym->ev_mdate.value_or(""), gymModified);
  EXPECT_EQ(events_->getAllEvents(true).size(), 3u);

  // A title edited in the store updates its line only.
  ASSERT_TRUE(Store::retitle(store.personal(), "standup-1", "Standup moved"));
  importOnce();
  const MarkDown moved = onlyLine("2024-03-21");
  EXPECT_EQ(moved.text, "Standup moved");
  // Parses the day's text saved before the edit, to compare the old line's id with the new one.
  MarkDown before;
  before.parse(day21);
  EXPECT_EQ(moved.id, before.id) << "the line keeps its id";
}

// Even with no store to answer, the import has to finish with a toast instead of leaving the
// request open.
TEST_F(SysCalendarNoStore, NoStoreOnTheBusGivesTheWarning) {
  importOnce();
  EXPECT_EQ(ToastUtil::currentKind(), "warn");
  EXPECT_EQ(ToastUtil::currentText(), LanguageService::tr("syncSysCalendarNoGranted"));
}

}  // namespace
}  // namespace moravin
