/*
 * Builds one card per entry of the constant table kClients, whose index also selects the accent
 * and the image tint. An entry's copyKey decides two things: whether the card gets the copy row,
 * and whether its image goes untinted in dark mode. Theme and locale signals both queue a rebuild
 * that makes the cards anew.
 */
#include "modules/mine/pages/multi_sync_page.h"

#include <gtkmm/clipboard.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>

#include <cmath>

#include "components/button/fitted_label.h"
#include "components/setting/setting_bar.h"
#include "init/constants.h"
#include "modules/mine/views/setting_card.h"
#include "net/service_hosts.h"
#include "res/language/language_service.h"
#include "res/theme/gtk/zq_image_loader.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_colors.h"
#include "res/theme/zq_text_styles.h"
#include "utils/toast_util.h"

namespace moravin {

namespace {


// A square tile outlined in the card's accent around the client's picture.
class IconTile final : public Gtk::Box {
 public:
  // The image expands into the tile and is centred there. The tile itself is centred vertically,
  // so it stays square beside a taller text column.
  IconTile(Color accent, Gtk::Widget& image) : accent_(accent) {
    set_app_paintable(true);
    set_size_request(scaledPx(52), scaledPx(52));
    set_valign(Gtk::ALIGN_CENTER);
    image.set_halign(Gtk::ALIGN_CENTER);
    image.set_valign(Gtk::ALIGN_CENTER);
    pack_start(image, true, true);
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    const double r = 10 * scaleFactor;
    // The stroke below is 1.5 wide, 0.75 on each side of the path. With the path 1 inside the
    // edge, the outline ends 0.25 short of the allocation and is not clipped (all times
    // scaleFactor).
    const double inset = 1 * scaleFactor;
    cr->begin_new_path();
    // The four quarter arcs run clockwise from the top right corner; cairo joins each to the end
    // of the one before with a straight line, which makes the sides.
    cr->arc(w - r - inset, r + inset, r, -M_PI / 2, 0);
    cr->arc(w - r - inset, h - r - inset, r, 0, M_PI / 2);
    cr->arc(r + inset, h - r - inset, r, M_PI / 2, M_PI);
    cr->arc(r + inset, r + inset, r, M_PI, 3 * M_PI / 2);
    cr->close_path();
    // Cairo expects channels from 0 to 1, so a red of 50 becomes about 0.196; the opacity is
    // passed on undivided.
    cr->set_source_rgba(accent_.red() / 255.0, accent_.green() / 255.0, accent_.blue() / 255.0, accent_.opacity());
    cr->set_line_width(1.5 * scaleFactor);
    cr->stroke();
    // The base class draws the child, so calling it last puts the image over the outline.
    return Gtk::Box::on_draw(cr);
  }

 private:
  Color accent_;
};

}  // namespace

// The order is tied to the cases of accent(), which are indexes into this table: an entry moved or
// inserted here needs its colour moved there too.
const std::array<MultiSyncPage::Client, 7> MultiSyncPage::kClients{{
    {"multiSyncMac", "multiSyncMacTip", "syncMac", nullptr},
    {"multiSyncWin", "multiSyncWinTip", "syncWindows", "multiSyncWinTip2"},
    {"multiSyncIPhone", "multiSyncIPhoneTip", "syncIPhone", nullptr},
    {"multiSyncAndroid", "multiSyncAndroidTip", "syncAndroid", nullptr},
    {"multiSyncIPad", "multiSyncIPadTip", "syncIPad", nullptr},
    {"multiSyncPad", "multiSyncPadTip", "syncPad", nullptr},
    {"multiSyncLinux", "multiSyncLinuxTip", "syncLinux", "multiSyncLinuxTip2"},
}};

// Index 2 turns from half-transparent black (alpha 128 of 255) to nearly white in dark mode, to
// stand out from the background. The default covers index 6 and also any index past the table.
Color MultiSyncPage::accent(std::size_t index, bool dark) {
  switch (index) {
    case 0: return Color(0xFFA9A9A9);
    case 1: return Color::fromARGB(255, 50, 188, 234);
    case 2: return dark ? Color::fromARGB(255, 250, 250, 250) : Color::fromARGB(128, 0, 0, 0);
    case 3: return Color::fromARGB(255, 154, 205, 50);
    case 4: return Color::fromARGB(255, 249, 199, 175);
    case 5: return Color::fromARGB(255, 82, 141, 231);
    default: return Color::fromARGB(255, 242, 170, 81);
  }
}

std::optional<Color> MultiSyncPage::imageTint(std::size_t index, bool dark) {
  // The range is tested before the table is read, so an index of 7 gives no tint. In dark mode
  // index 3 gets its accent, while 1 and 6 have a copyKey and get none.
  if (!dark || index >= kClients.size() || kClients[index].copyKey != nullptr) return std::nullopt;
  return accent(index, dark);
}

void MultiSyncPage::copyAddress() {
  // Not waiting for the clipboard: a refusal is not reported.
  Gtk::Clipboard::get()->set_text(ServiceHosts::kDownloadSite);
  ToastUtil::success(LanguageService::tr("copySuccess"));
}

MultiSyncPage::MultiSyncPage() {
  SettingBar::ensureStyle();
  // One handler serves both signals. The rebuild waits for a later main-loop turn, when the
  // emission that asked for it has returned.
  const auto later = [this] { lifetime_.idle([this] { rebuild(); }); };
  lifetime_.add(ThemeService::getInstance().signalRebuild().connect(later));
  lifetime_.add(LanguageService::getInstance().signalLocaleChanged().connect(later));
  rebuild();
}

void MultiSyncPage::build() {
  // The list holds plain pointers to the previous build's buttons; without clearing it, a second
  // build would leave four entries, two of them stale.
  copyRows_.clear();
  const bool dark = ThemeService::getInstance().isDarkMode();
  for (std::size_t i = 0; i < kClients.size(); ++i) {
    const Client& client = kClients[i];
    auto* card = Gtk::make_managed<SettingCard>();
    auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, scaledPx(12));
    top->set_margin_start(scaledPx(16));
    top->set_margin_end(scaledPx(16));
    top->set_margin_top(scaledPx(14));
    top->set_margin_bottom(scaledPx(14));
    auto* image = ZQImageLoader::getImage(client.imageKey, imageTint(i, dark), ImageFormat::png, scaledPx(30), scaledPx(30));
    top->pack_start(*Gtk::make_managed<IconTile>(accent(i, dark), *image), false, false);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, scaledPx(4));
    texts->set_valign(Gtk::ALIGN_CENTER);
    auto* title = Gtk::make_managed<FittedLabel>(LanguageService::tr(client.titleKey),
                                                 ZQTextStyles::textImportantNormal_Powerful16(), /*centred=*/false);
    title->setMinFontSize(12);
    texts->pack_start(*title, false, false);
    auto* tip = Gtk::make_managed<Gtk::Label>(LanguageService::tr(client.tipKey));
    tip->set_xalign(0);
    tip->set_line_wrap(true);
    tip->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    // The limit of two lines works together with the wrapping above and the ellipsis below: a
    // longer tip is cut at the end of its second line.
    tip->set_lines(2);
    tip->set_ellipsize(Pango::ELLIPSIZE_END);
    tip->set_max_width_chars(1);  // take the width given, not the text's own
    tip->get_style_context()->add_class("textNormalSmall_Weak12");
    texts->pack_start(*tip, false, false);
    top->pack_start(*texts, true, true);
    card->pack_start(*top, false, false);
    if (client.copyKey != nullptr) {
      auto* divider = Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL);
      divider->set_margin_start(scaledPx(16));
      divider->set_margin_end(scaledPx(16));
      card->pack_start(*divider, false, false);
      auto* button = Gtk::make_managed<Gtk::Button>();
      button->get_style_context()->add_class("moravin-setting-button");
      button->set_relief(Gtk::RELIEF_NONE);
      auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, scaledPx(12));
      row->set_margin_start(scaledPx(16));
      row->set_margin_end(scaledPx(16));
      row->set_margin_top(scaledPx(12));
      row->set_margin_bottom(scaledPx(12));
      auto* label = Gtk::make_managed<Gtk::Label>(LanguageService::tr(client.copyKey));
      label->get_style_context()->add_class("textNormalMid_Powerful14");
      row->pack_start(*label, false, false);
      // The address takes the width the label leaves and is shortened on screen if it does not
      // fit. The copied text stays whole, since copyAddress() reads the constant and not this
      // label.
      auto* address = Gtk::make_managed<Gtk::Label>(ServiceHosts::kDownloadSite);
      address->set_xalign(1);
      address->set_ellipsize(Pango::ELLIPSIZE_END);
      address->get_style_context()->add_class("textNormalSmall_Weak12");
      row->pack_start(*address, true, true);
      button->add(*row);
      button->signal_clicked().connect([] { copyAddress(); });
      copyRows_.push_back(button);
      card->pack_start(*button, false, false);
    }
    addCard({card});
  }
}

}  // namespace moravin
