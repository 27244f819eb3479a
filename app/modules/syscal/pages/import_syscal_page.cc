/*
 * Builds the whole page anew on each of three signals: rebuild() drops the children and makes new
 * widgets from the texts, scale and switch value of that moment. Nothing is updated in place, so
 * the two widget pointers hold only until the next rebuild. The switch reports straight to the
 * controller, while the import button first opens an alert and reaches the controller only through
 * its confirm.
 */
#include "modules/syscal/pages/import_syscal_page.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <pango/pango.h>

#include "components/button/gradient_button.h"
#include "components/button/zq_back_button.h"
#include "components/common/common_scroll_view.h"
#include "components/dialog/dialog_util.h"
#include "components/setting/setting_switch_bar.h"
#include "init/constants.h"
#include "res/language/language_service.h"
#include "res/theme/theme_service.h"

namespace moravin {

namespace {

// The warning colour of the tips, the same in both variants.
constexpr Color kTipsColor{0xFFF44336};

Gtk::Widget* titleBar() {
  auto* bar = Gtk::make_managed<Gtk::Overlay>();
  bar->set_size_request(-1, static_cast<int>(ImportSyscalPage::kTitleBarHeight * scaleFactor));
  auto* title = Gtk::make_managed<Gtk::Label>(LanguageService::tr("syncSysCalendar"));
  title->get_style_context()->add_class("textLeadNormal_Powerful18");
  title->set_halign(Gtk::ALIGN_CENTER);
  title->set_valign(Gtk::ALIGN_CENTER);
  title->set_ellipsize(Pango::ELLIPSIZE_END);
  // The title is the overlay's base and the back button lies over it, so the title is centred on
  // the whole bar rather than on the space beside the button.
  bar->add(*title);
  auto* back = Gtk::make_managed<ZQBackButton>();
  back->set_halign(Gtk::ALIGN_START);
  back->set_margin_start(static_cast<int>(8 * scaleFactor));
  bar->add_overlay(*back);
  return bar;
}

Gtk::Widget* tips() {
  auto* label = Gtk::make_managed<Gtk::Label>(LanguageService::tr("syncSysCalendarTips"));
  label->get_style_context()->add_class("textNormalMid_Powerful14");
  label->set_line_wrap(true);
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  label->set_xalign(0);
  label->set_halign(Gtk::ALIGN_FILL);
  auto css = Gtk::CssProvider::create();
  // The text scale is multiplied in by hand: a scale of 1.2 gives 15 * 1.2 = 18 px. The doubled
  // braces are the format library's escape for single ones, and the provider acts on this label
  // alone.
  css->load_from_data(fmt::format("label {{ color: {}; font-size: {}px; }}", kTipsColor.toCss(),
                                  ImportSyscalPage::kTipsFontSize * Constants::textScaler()));
  label->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // GTK 3 style sheets have no line height, so it is set as a Pango attribute, a factor of the
  // font's own height. The list takes over the attribute and the label holds its own reference to
  // the list, so ours is released afterwards.
  PangoAttrList* attrs = pango_attr_list_new();
  pango_attr_list_insert(attrs, pango_attr_line_height_new(ImportSyscalPage::kTipsLineHeight));
  gtk_label_set_attributes(label->gobj(), attrs);
  pango_attr_list_unref(attrs);
  return label;
}

}  // namespace

ImportSyscalPage::ImportSyscalPage()
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), controller_(ImportSyscalController::to()) {
  get_style_context()->add_class("moravin-page");
  // The handlers capture the page, so their connections are kept in lifetime_. As the last member
  // declared it is destroyed first, before the members that rebuild() uses.
  lifetime_.add(controller_.signalUpdate().connect([this] { rebuild(); }));
  lifetime_.add(ThemeService::getInstance().signalRebuild().connect([this] { rebuild(); }));
  lifetime_.add(LanguageService::getInstance().signalLocaleChanged().connect([this] { rebuild(); }));
  rebuild();
}

void ImportSyscalPage::rebuild() {
  // get_children() returns a separate list, so removing inside the loop does not disturb it. The
  // managed widgets go once the box lets go of them, and switchBar_ and import_ are stale until
  // they are set again below.
  for (Gtk::Widget* child : get_children()) remove(*child);
  const double s = scaleFactor;

  // One switch row on its own card; it shows the stored value, read at every rebuild.
  SettingSwitchBar::Options row;
  row.title = LanguageService::tr("cfgAutoImportSyscal");
  row.value = controller_.autoImport();
  row.shape = SettingShape::single;
  row.onChanged = [this](bool value) { controller_.setAutoImport(value); };
  switchBar_ = Gtk::make_managed<SettingSwitchBar>(std::move(row));
  switchBar_->set_margin_top(static_cast<int>(20 * s));

  GradientButton::Options options;
  options.text = LanguageService::tr("import");
  options.height = 44 * s;
  options.onTap = [this] { openImportAlert(); };
  import_ = Gtk::make_managed<GradientButton>(std::move(options));
  auto* footer = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  footer->set_margin_start(static_cast<int>(20 * s));
  footer->set_margin_end(static_cast<int>(20 * s));
  footer->set_margin_top(static_cast<int>(10 * s));
  footer->set_margin_bottom(static_cast<int>(20 * s));
  footer->pack_start(*import_, false, false);

  CommonScrollView::Options body;
  body.children = {tips(), switchBar_};
  body.padding = Insets::symmetric(20 * s, 10 * s);
  body.crossAxisAlignment = CrossAxisAlignment::stretch;
  body.footer = footer;
  auto* view = Gtk::make_managed<CommonScrollView>(std::move(body));

  pack_start(*titleBar(), false, false);
  pack_start(*view, true, true);
  // New GTK 3 widgets start hidden, and after a rebuild nothing else here would show them.
  show_all();
}

// The alert's id is known only when the show call returns, yet both buttons need it. They share
// one heap cell that starts at 0 and is filled by the assignment, before a click can be handled.
// The callbacks capture this cell and not the page, so they stay usable after the page is gone.
void ImportSyscalPage::openImportAlert() {
  DialogAlertOptions options;
  options.content = LanguageService::tr("syncSysCalendarTips") + LanguageService::tr("syncSysCalendarTips2");
  // Each button closes the alert; a tap outside closes it without a request.
  auto id = std::make_shared<DialogHost::Id>(0);
  *id = DialogUtil::showCupertinoAlertDialog(
      LanguageService::tr("cancel"), [id] { DialogUtil::close(*id); }, LanguageService::tr("import"),
      [id] {
        // Closed before the look-up, so the alert goes away whether or not a controller is still
        // registered.
        DialogUtil::close(*id);
        // The page may have left meanwhile; its controller goes with it.
        if (auto* controller = ImportSyscalController::maybe()) controller->confirmImport();
      },
      LanguageService::tr("tips"), std::move(options));
}

}  // namespace moravin
