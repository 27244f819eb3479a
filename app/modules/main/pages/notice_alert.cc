/*
 * Puts the body text in a wrapping label and hands it to the Cupertino alert as its content, with
 * one confirm button that closes the dialog through its id.
 */
#include "modules/main/pages/notice_alert.h"

#include <gtkmm/label.h>

#include <memory>

#include "components/dialog/dialog_util.h"
#include "init/constants.h"
#include "res/language/language_service.h"

namespace moravin {

namespace {
constexpr int kNoticeWidthChars = 44;  // the alert card's text width
}  // namespace

DialogHost::Id showNoticeAlert(const std::string& title, const std::string& body, NoticeAlertOptions options) {
  auto* label = Gtk::make_managed<Gtk::Label>(body);
  label->get_style_context()->add_class("alert-content");
  label->set_line_wrap(true);
  if (options.breakAnywhere) label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  label->set_max_width_chars(kNoticeWidthChars);
  label->set_justify(Gtk::JUSTIFY_LEFT);
  label->set_xalign(0);
  label->set_margin_top(scaledPxTruncated(10));
  label->set_margin_bottom(scaledPxTruncated(5));
  label->set_margin_start(scaledPxTruncated(16));
  label->set_margin_end(scaledPxTruncated(16));
  DialogAlertOptions alert;
  alert.barrierDismissible = !options.buttonOnly;
  alert.contentWidget = label;
  // The confirm callback has to be made before the dialog's id is known, so both sides share this
  // cell: it holds 0 until the call below returns, and a later press reads the id stored there.
  auto id = std::make_shared<DialogHost::Id>(0);
  *id = DialogUtil::showCupertinoAlertDialog(
      "", nullptr, LanguageService::tr("confirm"), [id] { DialogUtil::close(*id); }, title, alert);
  return *id;
}

}  // namespace moravin
