// The alert over a page in both themes, as the pixels on screen show it: its card stands
// out from the barrier around it, and the barrier dims the page under it.
#include <gdkmm/pixbuf.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/settings.h>

#include <algorithm>
#include <string>

#include "../../picker/picker_widget_fixture.h"
#include "components/dialog/dialog_util.h"
#include "main/shell_style.h"
#include "res/theme/theme_mode.h"
#include "res/theme/theme_service.h"

namespace moravin::test {
namespace {

// The mean of a pixel's three channels (0 to 255).
int brightness(const Glib::RefPtr<Gdk::Pixbuf>& shot, int x, int y) {
  const guint8* p = shot->get_pixels() + y * shot->get_rowstride() + x * shot->get_n_channels();
  return (p[0] + p[1] + p[2]) / 3;
}

// The window as drawn now. The theme's transitions are off (see the test), so what is
// drawn is the end state, however slowly the machine draws.
Glib::RefPtr<Gdk::Pixbuf> capture(Gtk::Window& window) {
  pumpPending();
  window.get_window()->process_updates(true);
  return Gdk::Pixbuf::create(window.get_window(), 0, 0, window.get_allocated_width(), window.get_allocated_height());
}

class AlertCardTest : public PickerWidgetTest {
 protected:
  void TearDown() override {
    Gtk::Settings::get_default()->property_gtk_enable_animations() = true;
    ThemeService::getInstance().changeTheme(EThemeMode::light);
    ASSERT_TRUE(pumpUntil([] { return !ThemeService::getInstance().rebuildPending(); }));
    PickerWidgetTest::TearDown();
  }
};

// In the dark theme the card had the page's colour and the barrier's black dimmed nothing
// one could see: the alert was text floating on the page.
TEST_F(AlertCardTest, TheCardStandsOutAndThePageIsDimmedInBothThemes) {
  // No colour is read half way through a theme switch's transition.
  Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
  ShellStyle::install(1.0);
  window_->get_style_context()->add_class("moravin");  // the page background of the theme
  // A white patch of the page, away from where the alert shows.
  auto* patch = Gtk::make_managed<Gtk::DrawingArea>();
  patch->set_size_request(60, 60);
  patch->set_halign(Gtk::ALIGN_START);
  patch->signal_draw().connect([](const Cairo::RefPtr<Cairo::Context>& cr) {
    cr->set_source_rgb(1, 1, 1);
    cr->paint();
    return true;
  });
  content_->pack_start(*patch, false, false);
  show();
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    ThemeService::getInstance().changeTheme(dark ? EThemeMode::dark : EThemeMode::light);
    ASSERT_TRUE(pumpUntil([] { return !ThemeService::getInstance().rebuildPending(); }));
    const int white = brightness(capture(*window_), 30, 30);
    DialogAlertOptions options;
    options.content = "Close the window?";
    DialogUtil::showCupertinoAlertDialog("Cancel", [] {}, "Confirm", [] {}, "Close", options);
    Gtk::Widget* card = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
      auto* layer = host_->topLayer();
      auto cards = findAll<Gtk::Widget>(layer);
      for (Gtk::Widget* w : cards) {
        if (w->get_style_context()->has_class("alert-card") && w->get_allocated_height() > 50) card = w;
      }
      return card != nullptr;
    }));
    int x = 0, y = 0;
    ASSERT_TRUE(card->translate_coordinates(*window_, 0, 0, x, y));
    const auto pixels = capture(*window_);
    const int inCard = brightness(pixels, x + 8, y + card->get_allocated_height() / 2);
    const int beside = brightness(pixels, std::max(0, x - 20), y + card->get_allocated_height() / 2);
    EXPECT_GE(std::abs(inCard - beside), 20) << "card " << inCard << ", around it " << beside;
    const int dimmed = brightness(pixels, 30, 30);
    // A dark page is dimmed more for the same effect: its light parts are few.
    EXPECT_LE(dimmed, white * (dark ? 60 : 85) / 100) << "the page under the alert is hardly dimmed: " << white
                                                      << " to " << dimmed;
    shot(*window_, std::string("alert_card_") + (dark ? "dark" : "light"));
    host_->closeTop();
    pumpPending();
  }
}

}  // namespace
}  // namespace moravin::test
