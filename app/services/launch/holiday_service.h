// The legal rest days and adjusted working days the cloud service publishes per
// language: loaded from the store at start, downloaded at most once a week, and
// answered for any "yyyy-MM-dd" date. The lists are process-wide (the month grid and
// the work-day rules ask without an instance) and replaced in one locked step, so a
// reader on any thread never sees half a list. Permanent service; UI thread except
// for the static readers.
//
//   Registry::instance().put(std::make_unique<HolidayService>(), /*permanent=*/true);
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/controller.h"
#include "framework/registry.h"
#include "services/launch/model/holiday_resp.h"
#include "utils/date_util/clock.h"

namespace moravin {

class HolidayService final : public Controller, public Registered<HolidayService> {
 public:
  static constexpr const char* kHolidayDatas = "holiday_datas";                         // JSON text, ""
  static constexpr const char* kLastReqHolidayTimestamp = "last_req_holiday_timestamp";  // seconds, 0
  // Seven days: the lists are asked for again only after this long.
  static constexpr std::int64_t kRefreshSeconds = 604800;

  static constexpr int kNone = 0;
  static constexpr int kRestDay = 1;
  static constexpr int kWorkDay = 2;

  // `clock` outlives the service.
  explicit HolidayService(const Clock& clock = Clock::system());

  // Start hook: fills the lists from "holiday_datas". A stored text that does not
  // decode empties them and logs; it never stops the services registered after.
  void initHolidayService();
  // Downloads the lists when the last stored reply is at least seven days old (or
  // its time lies in the future). `onDone` runs when there is nothing more to do.
  void requestHolidays(std::function<void()> onDone = nullptr);

  // 1 when the current interface language's entry for `date` is a rest day, else 2
  // when it is an adjusted working day, else 0. UI thread (reads the language).
  [[nodiscard]] static int getHolidayType(std::string_view date);
  // The same for a given language code; safe from any thread.
  [[nodiscard]] static int getHolidayType(std::string_view date, std::string_view languageCode);

  // Copies of the lists, entries "<lang>_<yyyy-MM-dd>" in reply order.
  [[nodiscard]] static std::vector<std::string> listXiu();
  [[nodiscard]] static std::vector<std::string> listBan();

  // Empties both lists and refills them from the groups (types other than 1 and 2
  // are ignored). One step for every reader.
  static void parseHolidayResp(const std::vector<HolidayResp>& groups);

 protected:
  void onInit() override { initHolidayService(); }
  void onClose() override;

 private:
  const Clock& clock_;
};

}  // namespace moravin
