// Every button enabled and disabled, with short and long labels, the round buttons, the
// back button and a radio box its page updates with the reported value.
#include <gtkmm/box.h>
#include <gtkmm/grid.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "components/button/border_button.h"
#include "components/button/border_gradient_button.h"
#include "components/button/border_icon_button.h"
#include "components/button/border_text_button.h"
#include "components/button/floating_add_button.h"
#include "components/button/gradient_button.h"
#include "components/button/zq_back_button.h"
#include "components/button/zq_radio_box.h"
#include "components/common/common_scroll_view.h"
#include "gallery.h"
#include "res/language/language_service.h"
#include "res/theme/gtk/zq_image_loader.h"
#include "res/theme/zq_colors.h"
#include "res/theme/zq_text_styles.h"

namespace {

using namespace moravin;

// Captures the name by value, since the returned function is kept by a button long after this
// call.
std::function<void()> logTap(const std::string& name) {
  return [name] { gallery::logf("tap {}", name); };
}

// Packs the widgets left to right without expand or fill, so each keeps the width it asks for and
// spare room in the row does not stretch it. The box is managed: the container it is added to owns
// it.
Gtk::Widget* row(std::vector<Gtk::Widget*> widgets) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
  box->set_margin_top(10);
  box->set_margin_bottom(10);
  box->set_margin_start(16);
  for (Gtk::Widget* w : widgets) box->pack_start(*w, false, false);
  return box;
}

// The radio box of a checklist line: its owner sets the value it reports, on the same box.
class RadioRow final : public Gtk::Box {
 public:
  RadioRow() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8) {
    box_ = gallery::track("radio", Gtk::make_managed<ZQRadioBox>(22, checked_, [this](bool value) {
      gallery::logf("radio changed {}", value ? "true" : "false");
      checked_ = value;
      // The value is handed back on a later idle turn, once the callback that reported it has
      // returned. It reads checked_ at that time, so after several quick changes the box gets the
      // latest value.
      Glib::signal_idle().connect_once([this] { box_->setChecked(checked_); });
    }, Insets::symmetric(4, 4)));
    // Returning false here and below lets the event go on to the widget's own focus handling; true
    // would stop it.
    box_->signal_focus_in_event().connect([](GdkEventFocus*) {
      gallery::logf("radio focused");
      return false;
    });
    box_->signal_focus_out_event().connect([](GdkEventFocus*) {
      gallery::logf("radio unfocused");
      return false;
    });
    pack_start(*box_, false, false);
  }

 private:
  bool checked_ = false;
  ZQRadioBox* box_ = nullptr;
};

// Builds the page row by row. The helpers below share one pattern: the name identifies the button
// in both its position and its tap log lines, and a disabled sample is made by leaving onTap
// unset. Scripts find buttons by these names, so keep them distinct.
Gtk::Widget* buildButtons() {
  const std::string longLabel = "A confirm label much too long for its button to hold at full size";
  std::vector<Gtk::Widget*> rows;

  auto gradient = [&](const std::string& name, std::string text, bool enabled, bool icon) {
    GradientButtonOptions o;
    o.text = std::move(text);
    o.width = 220;
    o.height = 44;
    o.shadow = true;
    // The icon is loaded only for the sample that shows one; the others leave the option unset.
    if (icon) o.icon = ZQImageLoader::getImage("iconStar", std::nullopt, ImageFormat::svg, 18, 18);
    if (enabled) o.onTap = logTap(name);
    return gallery::track(name, Gtk::make_managed<GradientButton>(std::move(o)));
  };
  rows.push_back(row({gradient("gradient", LanguageService::tr("confirm"), true, false),
                      gradient("gradient-long", longLabel, true, false),
                      gradient("gradient-disabled", LanguageService::tr("confirm"), false, false)}));
  rows.push_back(row({gradient("gradient-icon", LanguageService::tr("save"), true, true)}));

  auto border = [&](const std::string& name, std::string text, bool enabled) {
    BorderButtonOptions o;
    o.text = std::move(text);
    o.textStyle = ZQTextStyles::textMain14();
    o.width = 120;
    o.height = 36;
    if (enabled) o.onTap = logTap(name);
    return gallery::track(name, Gtk::make_managed<BorderButton>(std::move(o)));
  };
  rows.push_back(row({border("border", LanguageService::tr("cancel"), true),
                      border("border-disabled", LanguageService::tr("cancel"), false)}));

  // Sets a minimum and a maximum width, 60 and 200, where the other labelled buttons have a fixed
  // one. The row below therefore includes an empty label as well as the long one, to try both
  // ends.
  auto borderText = [&](const std::string& name, std::string text, bool enabled) {
    BorderTextButtonOptions o;
    o.borderColor = ZQColors::getColor("primary");
    o.text = std::move(text);
    o.textStyle = ZQTextStyles::textMain14();
    o.height = 32;
    o.radius = 16;
    o.padding = Insets::symmetric(12, 0);
    o.minWidth = 60;
    o.maxWidth = 200;
    if (enabled) o.onTap = logTap(name);
    return gallery::track(name, Gtk::make_managed<BorderTextButton>(std::move(o)));
  };
  rows.push_back(row({borderText("border-text", LanguageService::tr("today"), true),
                      borderText("border-text-long", longLabel, true), borderText("border-text-empty", "", true),
                      borderText("border-text-disabled", LanguageService::tr("today"), false)}));

  // At 100 wide this leaves the long label less than half the room the 220 wide gradient button
  // has.
  auto borderGradient = [&](const std::string& name, std::string text, bool enabled) {
    BorderGradientButtonOptions o;
    o.text = std::move(text);
    o.textStyle = ZQTextStyles::textImportantNormal_White16();
    o.width = 100;
    o.height = 34;
    o.borderColor = ZQColors::getColor("cardBg");
    if (enabled) o.onTap = logTap(name);
    return gallery::track(name, Gtk::make_managed<BorderGradientButton>(std::move(o)));
  };
  rows.push_back(row({borderGradient("border-gradient", LanguageService::tr("save"), true),
                      borderGradient("border-gradient-long", longLabel, true),
                      borderGradient("border-gradient-disabled", LanguageService::tr("save"), false)}));

  auto iconButton = [&](const std::string& name, bool enabled) {
    BorderIconButtonOptions o;
    o.radius = 20;
    o.icon = ZQImageLoader::getImage("iconColor", std::nullopt, ImageFormat::svg, 18, 18);
    o.borderColor = ZQColors::getColor("cardBg");
    if (enabled) o.onTap = logTap(name);
    return gallery::track(name, Gtk::make_managed<BorderIconButton>(std::move(o)));
  };
  // RadioRow is not wrapped in track() because it tracks its inner box itself, under the name
  // "radio".
  rows.push_back(row({iconButton("border-icon", true), iconButton("border-icon-disabled", false),
                      gallery::track("back", Gtk::make_managed<ZQBackButton>(logTap("back"))),
                      Gtk::make_managed<RadioRow>()}));

  // Kept out of the rows and handed to the scroll view as its footer.
  auto* fab = gallery::track("float-add", Gtk::make_managed<FloatingAddButton>(23, LanguageService::tr("note"),
                                                                               logTap("float-add")));
  CommonScrollViewOptions options;
  // Copies plain pointers only; the widgets are managed and belong to the containers they are
  // packed into.
  options.children = rows;
  options.footer = fab;
  return Gtk::make_managed<CommonScrollView>(std::move(options));
}

// Constructed before main() and stores just the function. Widgets, translations and colours must
// stay inside buildButtons, which main() calls once GTK, the language and the theme are set up. A
// second page registered as "buttons" would replace this one or be replaced by it, as the map
// keeps one builder per name.
gallery::GalleryPage page("buttons", buildButtons);

}  // namespace
