/*
 * Builds the page in one pass: a caption bar with title and cross, then a scrolling column with
 * the instructions and the QR image. The constructor settles the options, connects the theme and
 * language signals and runs the first build. Each later signal throws the widgets away and runs
 * the same build again, so texts, sizes and the QR address are all worked out afresh.
 */
#include "modules/mine/pages/wechat_notify_page.h"

#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <cmath>

#include "components/button/zq_back_button.h"
#include "components/common/shot_view.h"
#include "components/common/zq_window_caption.h"
#include "init/constants.h"
#include "modules/mine/models/wechat_qr_code.h"
#include "modules/mine/views/wechat_qr_image.h"
#include "res/language/language_service.h"
#include "res/theme/theme_service.h"

namespace moravin {
WechatNotifyPage::WechatNotifyPage(ShotController& shot, Options options)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), shot_(shot), options_(std::move(options)) {
  set_name("wechat-notify-page");
  // Must come before the first rebuild(), which reads the clock through this pointer without a
  // check.
  if (options_.clock == nullptr) options_.clock = &Clock::system();
  lifetime_.add(ThemeService::getInstance().signalRebuild().connect([this] { rebuild(); }));
  lifetime_.add(LanguageService::getInstance().signalLocaleChanged().connect([this] { rebuild(); }));
  rebuild();
}

void WechatNotifyPage::rebuild() {
  // Clears the previous build first, otherwise a second bar and column would be packed below the
  // old ones. The old QR image goes with it, and qr_ points to its successor further down.
  disposer_.disposeChildren();

  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  bar->set_size_request(-1, scaledPx(56));
  auto* drag = Gtk::make_managed<DragToMoveArea>();
  auto* title = Gtk::make_managed<Gtk::Label>(LanguageService::tr("wxNotifySetting"));
  title->get_style_context()->add_class("textTitle16");
  title->set_margin_start(scaledPx(46));  // as far in as the cross is wide: the title sits in the middle
  title->set_ellipsize(Pango::ELLIPSIZE_END);
  drag->add(*title);
  bar->pack_start(*drag, true, true);
  auto* close = Gtk::make_managed<ZQBackButton>(
      [this] {
        if (options_.close) options_.close();
      });
  close->showCloseIcon();
  close->set_name("wechat-close");
  close->set_margin_end(scaledPx(10));
  bar->pack_end(*close, false, false);
  pack_start(*bar, false, false);

  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, scaledPx(20));
  column->set_margin_start(scaledPx(24));
  column->set_margin_end(scaledPx(24));
  column->set_margin_bottom(scaledPx(20));
  auto* steps = Gtk::make_managed<Gtk::Label>(LanguageService::tr("wxNotifyStep21"));
  steps->get_style_context()->add_class("textNormalMid_Mid14");
  steps->set_line_wrap(true);
  steps->set_xalign(0);
  column->pack_start(*steps, false, false);
  // Microseconds to whole milliseconds: 1700000000123456 becomes 1700000000123. Reading the clock
  // here means a rebuild after midnight passes the new time on.
  const std::int64_t nowMs = options_.clock->now().microsecondsSinceEpoch() / 1000;
  qr_ = Gtk::make_managed<WechatQrImage>(WechatQrCode::url(nowMs), WechatQrCode::headers(), scaledPx(kQrSide),
                                         options_.loader);
  auto* shotView = Gtk::make_managed<ShotView>(qr_, shot_);
  shotView->set_halign(Gtk::ALIGN_CENTER);
  column->pack_start(*shotView, false, false);
  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  // With no sideways scrolling the column keeps to the card's width and the steps text wraps;
  // surplus height scrolls.
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll->add(*column);
  pack_start(*scroll, true, true);
  show_all();
}

}  // namespace moravin
