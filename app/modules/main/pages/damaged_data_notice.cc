#include "modules/main/pages/damaged_data_notice.h"

#include <glib.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <memory>

#include "components/dialog/dialog_util.h"
#include "init/constants.h"
#include "res/language/language_service.h"
#include "services/calendar/usermodel/hive_db.h"

namespace moravin {

namespace {
constexpr int kWidthChars = 44;  // the alert card's text width
}  // namespace

std::string DamagedDataNotice::text(const std::vector<HiveBox::Damage>& damage) {
  std::string out;
  for (const HiveBox::Damage& d : damage) {
    if (!out.empty()) out += "\n\n";
    out += LanguageService::tr("damagedDataFile", d.file);
    out += ' ';
    out += LanguageService::tr("damagedDataLost", static_cast<long long>(d.lostRecords));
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
  // Paths have no spaces to wrap at: they break anywhere.
  auto* label = Gtk::make_managed<Gtk::Label>(body);
  label->get_style_context()->add_class("alert-content");
  label->set_line_wrap(true);
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  label->set_max_width_chars(kWidthChars);
  label->set_justify(Gtk::JUSTIFY_LEFT);
  label->set_xalign(0);
  label->set_margin_top(static_cast<int>(10 * scaleFactor));
  label->set_margin_bottom(static_cast<int>(5 * scaleFactor));
  label->set_margin_start(static_cast<int>(16 * scaleFactor));
  label->set_margin_end(static_cast<int>(16 * scaleFactor));
  DialogAlertOptions options;
  options.barrierDismissible = false;  // read before it goes: only its button closes it
  options.contentWidget = label;
  auto id = std::make_shared<DialogHost::Id>(0);
  *id = DialogUtil::showCupertinoAlertDialog(
      "", nullptr, LanguageService::tr("confirm"), [id] { DialogUtil::close(*id); },
      LanguageService::tr("damagedDataTitle"), options);
}

}  // namespace moravin
