#include "modules/main/pages/damaged_data_notice.h"

#include <glib.h>

#include <algorithm>

#include "modules/main/pages/notice_alert.h"
#include "res/language/count_key.h"
#include "res/language/language_service.h"
#include "services/calendar/usermodel/hive_db.h"

namespace moravin {

std::string DamagedDataNotice::text(const std::vector<HiveBox::Damage>& damage) {
  std::string out;
  for (const HiveBox::Damage& d : damage) {
    if (!out.empty()) out += "\n\n";
    out += LanguageService::tr("damagedDataFile", d.file);
    out += ' ';
    const auto lost = static_cast<long long>(d.lostRecords);
    out += LanguageService::tr(countKey("damagedDataLost", {lost}), lost);
    out += ' ';
    out += LanguageService::tr("damagedDataCopy", d.copyPath);
  }
  return out;
}

void DamagedDataNotice::showOnce() {
  const std::string body = text(HiveDb::takeDamage());
  if (body.empty()) return;
  // For scripts that check what the window said (debug level only), on one line.
  std::string oneLine = body;
  std::replace(oneLine.begin(), oneLine.end(), '\n', ' ');
  g_debug("damaged data notice shown: %s", oneLine.c_str());
  // Read before it goes; its paths have no spaces to wrap at.
  showNoticeAlert(LanguageService::tr("damagedDataTitle"), body, {.buttonOnly = true, .breakAnywhere = true});
}

}  // namespace moravin
