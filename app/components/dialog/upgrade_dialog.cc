/*
 * Builds the release notes as a widget and opens an alert around it whose two buttons report to
 * the update service. The notes are made first and handed to the alert as its content. Both button
 * callbacks share the dialog's id, which is filled in when the opener returns and read when a
 * button is pressed.
 */
#include "components/dialog/upgrade_dialog.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <pangomm/attrlist.h>

#include <memory>

#include "components/dialog/dialog_util.h"
#include "init/constants.h"
#include "res/language/language_service.h"
#include "res/theme/zq_text_styles.h"
#include "services/launch/auto_upgrade_service.h"

namespace moravin {
namespace {

// The release notes: 10 s of space, then the hint left-aligned in the body style at
// size 14 with line height 1.4; 10 s above the whole and 5 s below.
Gtk::Widget* hintContent(const std::string& hint) {
  // Margins are cut to whole pixels: at a scaleFactor of 1.25, 10, 5 and 16 become 12, 6 and 20.
  const double s = scaleFactor;
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  box->set_margin_top(static_cast<int>(10 * s));
  box->set_margin_bottom(static_cast<int>(5 * s));
  box->set_margin_start(static_cast<int>(16 * s));
  box->set_margin_end(static_cast<int>(16 * s));
  auto* label = Gtk::make_managed<Gtk::Label>();
  label->set_text(hint);  // never markup
  label->set_margin_top(static_cast<int>(10 * s));
  label->set_xalign(0);
  label->set_line_wrap(true);
  label->set_justify(Gtk::JUSTIFY_LEFT);

  // Just the colour is taken from this style; the size is set separately and does not follow
  // scaleFactor.
  const TextStyle style = ZQTextStyles::textBody16();
  Pango::AttrList attrs;
  auto size = Pango::Attribute::create_attr_size(14 * PANGO_SCALE);
  attrs.insert(size);
  const Color c = style.color;
  // Pango channels are 16 bits wide: times 257, 255 becomes 65535 and 128 becomes 32896.
  auto color = Pango::Attribute::create_attr_foreground(static_cast<guint16>(c.red() * 257),
                                                        static_cast<guint16>(c.green() * 257),
                                                        static_cast<guint16>(c.blue() * 257));
  attrs.insert(color);
  PangoAttribute* lineHeight = pango_attr_line_height_new(1.4);
  pango_attr_list_insert(attrs.gobj(), lineHeight);  // the list takes it
  label->set_attributes(attrs);
  box->pack_start(*label, false, false);
  return box;
}

}  // namespace

void UpgradeDialog::show(const UpgradeInfo& info, AutoUpgradeService& service, void*) {
  if (DialogHost::root() == nullptr) return;  // no window (yet): nothing to show it on
  auto id = std::make_shared<DialogHost::Id>(0);
  DialogAlertOptions options;
  options.barrierDismissible = false;
  // The alert uses this widget only while options.content is empty, so content stays unset.
  options.contentWidget = hintContent(info.hint);
  *id = DialogUtil::showCupertinoAlertDialog(
      LanguageService::tr("cancel"),
      [id, info, &service] {
        // Cancel closes the dialog before telling the service; the upgrade action does the
        // reverse. Both hold their own copy of info, since the caller's may be gone by then.
        DialogUtil::close(*id);
        service.onCancel(info);
      },
      LanguageService::tr("upgradeNow"),
      [id, info, &service] {
        service.onUpgrade(info);
        DialogUtil::close(*id);
      },
      AutoUpgradeService::dialogTitle(info), options);
}

}  // namespace moravin
