// The keyboard's ring on every kind of control, as a user sees it: the window's pixels
// around a control are read with and without the focus, and the pixels the focus changed
// must stand out at least 3:1 from what was there, on all four sides, following a round
// control's shape, in the light and the dark theme.
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/components/common/ui/focus_ring_probe.h"
#include "app/components/picker/picker_widget_fixture.h"
#include "components/button/border_button.h"
#include "components/button/flat_button.h"
#include "components/button/floating_add_button.h"
#include "components/button/gradient_button.h"
#include "components/button/zq_back_button.h"
#include "components/dialog/dialog_util.h"
#include "components/menu/popup_menu.h"
#include "components/picker/color_swatch.h"
#include "components/picker/drop_down_button.h"
#include "components/picker/picker_list_column.h"
#include "components/picker/model/custom_repeat_model.h"
#include "components/picker/week_picker_view.h"
#include "components/setting/setting_click_bar.h"
#include "components/setting/setting_switch_bar.h"
#include "components/textfield/verify_text_field.h"
#include "main/shell_style.h"
#include "modules/home/views/cloud_sync_button.h"
#include "modules/home/views/home_icon_style.h"
#include "modules/mine/pages/theme_page.h"
#include "res/theme/zq_colors.h"
#include "res/theme/zq_text_styles.h"

namespace moravin {
namespace {

using test::Ring;

// Builds real controls in the picker fixture's window, measures each with and without the focus,
// and judges the pixels that changed, first in the light theme and then in the dark. Controls are
// packed before show(), and the theme is switched before anything is measured in it. What a theme
// change rebuilds, or what is opened on the host's top layer, is looked up again in each round,
// because pointers from the round before no longer hold. The theme is shared by the whole process,
// so TearDown returns it to light.
class FocusRingUiTest : public test::PickerWidgetTest {
 protected:
  void SetUp() override {
    PickerWidgetTest::SetUp();
    // A skip in the base SetUp returns from that function only; without this check the lines below
    // would go on to use a window that may not exist.
    if (IsSkipped()) return;
    ShellStyle::install(1.0);
    HomeIconStyle::ensureInstalled();
    window_->get_style_context()->add_class("moravin");
    // The probe reads 8 pixels beyond a control, so gaps of 16 or more keep a neighbour's pixels
    // out of the measure.
    content_->set_spacing(16);
    content_->set_margin_start(24);
    content_->set_margin_top(24);
  }
  void TearDown() override {
    ThemeService::getInstance().changeTheme(EThemeMode::light);
    // Lets the work queued by the theme change run before the fixture's own teardown.
    test::pumpPending();
    PickerWidgetTest::TearDown();
  }
  static void theme(bool dark) {
    bool rebuilt = false;
    sigc::connection c = ThemeService::getInstance().signalRebuild().connect([&] { rebuilt = true; });
    ThemeService::getInstance().changeTheme(dark ? EThemeMode::dark : EThemeMode::light);
    // The rebuild may come from the main loop after changeTheme has returned, so the signal is
    // awaited rather than assumed. It has to come even when the mode asked for is already set, as
    // in the first light round after a TearDown.
    ASSERT_TRUE(test::pumpUntil([&] { return rebuilt; }));
    c.disconnect();
    test::pumpPending();
  }
  // Focuses `w` as the keyboard does and reports the ring it shows.
  Ring ringOf(Gtk::Widget& w) { return test::ringOf(*window_, w, parking_); }
  Gtk::Button* parking_ = nullptr;  // holds the focus away from the control measured; none: no focus
};

TEST_F(FocusRingUiTest, EveryKindOfControlShowsARingOfThreeToOneAllRound) {
  // A row of each kind, as the pages hold them; the plain button far from the others
  // takes the focus between two measures.
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 24);
  content_->pack_start(*row, false, false);
  auto* header = Gtk::make_managed<Gtk::Button>();
  header->set_relief(Gtk::RELIEF_NONE);
  header->get_style_context()->add_class("home-icon-button");
  header->set_image(*Gtk::make_managed<Gtk::Label>("Q"));
  header->set_size_request(30, 30);
  header->set_valign(Gtk::ALIGN_CENTER);
  row->pack_start(*header, false, false);
  auto* dropDown = Gtk::make_managed<DropDownButton>(std::vector<std::string>{"One", "Two"}, 0);
  dropDown->set_valign(Gtk::ALIGN_CENTER);
  row->pack_start(*dropDown, false, false);
  SettingSwitchBar::Options switchOptions;
  switchOptions.title = "Switch";
  switchOptions.onChanged = [](bool) {};
  auto* switchBar = Gtk::make_managed<SettingSwitchBar>(switchOptions);
  // A fixed width without expansion keeps the bar from taking the row's spare space, which would
  // make its measured size depend on the window.
  switchBar->set_size_request(260, -1);
  switchBar->set_hexpand(false);
  row->pack_start(*switchBar, false, false);
  SettingClickBar::Options settingOptions;
  settingOptions.title = "Theme";
  settingOptions.onTap = [] {};
  settingOptions.shape = SettingShape::top;
  auto* setting = Gtk::make_managed<SettingClickBar>(settingOptions);
  setting->set_size_request(220, -1);
  setting->set_hexpand(false);
  row->pack_start(*setting, false, false);

  auto* row2 = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 24);
  content_->pack_start(*row2, false, false);
  BorderButtonOptions pillOptions;
  pillOptions.text = "Logout";
  pillOptions.textStyle = ZQTextStyles::textNormalMid_Powerful14();
  pillOptions.width = 200;
  pillOptions.height = 40;
  pillOptions.onTap = [] {};
  auto* pill = Gtk::make_managed<BorderButton>(pillOptions);
  pill->set_valign(Gtk::ALIGN_CENTER);
  row2->pack_start(*pill, false, false);
  GradientButtonOptions confirmOptions;
  confirmOptions.text = "Confirm";
  confirmOptions.width = 120;
  confirmOptions.height = 40;
  confirmOptions.onTap = [] {};
  auto* confirm = Gtk::make_managed<GradientButton>(confirmOptions);
  confirm->set_valign(Gtk::ALIGN_CENTER);
  row2->pack_start(*confirm, false, false);
  auto* add = Gtk::make_managed<FloatingAddButton>(23, "tab", [] {});
  add->set_valign(Gtk::ALIGN_CENTER);
  row2->pack_start(*add, false, false);
  auto* column = Gtk::make_managed<PickerListColumn>(12, false, 3, [](int r) { return std::to_string(r + 1); });
  column->set_size_request(80, 150);
  row2->pack_start(*column, false, false);
  ColorSwatch::Options swatchOptions;
  swatchOptions.fill = Color(0xFFF3CA3A);
  auto* swatch = Gtk::make_managed<ColorSwatch>(swatchOptions, [] {});
  swatch->set_valign(Gtk::ALIGN_CENTER);
  row2->pack_start(*swatch, false, false);
  // The 15 is half the side of the 30 x 30 child, and the table below expects a round ring here.
  auto* picture = Gtk::make_managed<FlatButton>([] {}, 15);
  auto* disc = Gtk::make_managed<Gtk::EventBox>();
  disc->set_size_request(30, 30);
  picture->add(*disc);
  picture->set_valign(Gtk::ALIGN_CENTER);
  row2->pack_start(*picture, false, false);

  // Tuesday is chosen and Monday is not, so the two chips in the table cover both looks.
  CustomRepeatModel repeat({0, 1}, {EWeek::TU});
  auto* week = Gtk::make_managed<WeekPickerView>(repeat, [](const std::vector<EWeek>&) {});
  content_->pack_start(*week, false, false);
  parking_ = Gtk::make_managed<Gtk::Button>("park");
  // Packed at the far end so that the parked focus, and the ring it draws there, stays outside the
  // area read around the other controls.
  content_->pack_end(*parking_, false, false);
  show();

  // A true `round` demands that no strong pixel lies in a corner of the ring's bounds; false makes
  // no demand, and does not mean that the ring must be square. The name also goes into the trace
  // and the picture's file name.
  struct Kind {
    const char* name;
    Gtk::Widget* control;
    bool round;
    bool aroundWhole = true;  // false: rings what is drawn within (a switch's knob, a swatch)
  };
  // These pointers are taken once and used in both themes, so the controls have to outlive a theme
  // change, unlike the theme page's tiles further down.
  const Kind kinds[] = {
      {"header icon", header, false},
      {"switch", &switchBar->toggle(), false, false},
      {"settings row, in a rounded card", &setting->button(), true},
      {"drop-down", dropDown, false},
      {"pill", pill, true},
      {"filled button", confirm, true},
      {"floating add", add, true},
      {"round picture", picture, true},
      {"picker column", column, false},
      {"colour swatch, within its tap margin", swatch, true, false},
      {"weekday chip, not chosen", &week->chip(EWeek::MO), true},
      {"weekday chip, chosen", &week->chip(EWeek::TU), true},
  };
  // The theme is the outer loop because each switch waits for a rebuild; this way there are two
  // switches, not one for each control and theme.
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    theme(dark);
    for (const Kind& k : kinds) {
      SCOPED_TRACE(k.name);
      const Ring ring = ringOf(*k.control);
      const int w = k.control->get_allocated_width(), h = k.control->get_allocated_height();
      // Width plus height is about half the outline. A 30 x 30 control needs 60 strong pixels,
      // while a closed ring one pixel wide along its edge has 116, so a thin ring passes even if
      // part of it falls short of 3:1.
      EXPECT_GE(ring.strong, w + h) << "too little of a ring stands out 3:1";
      // The probe credits a side only with strong pixels less than 4 inside that edge or beyond
      // it. A ring drawn further in, around a knob or a swatch, can be whole and still miss that
      // band.
      if (k.aroundWhole) {
        EXPECT_TRUE(ring.left && ring.right && ring.top && ring.bottom) << "a side of the ring is missing";
      }
      if (k.round) EXPECT_FALSE(ring.squareCorner) << "a square ring on a round control";
      test::shot(*window_, std::string("focus_ring_") + k.name + (dark ? "_dark" : "_light"));
    }
  }
}

// Controls at the edge of what holds them: the back arrow at the window's left edge, the
// get-code button filling the end of its field, and an entry of a menu card, which clips
// what it holds.
TEST_F(FocusRingUiTest, RingsAtAnEdgeAreNotCutOff) {
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  bar->set_size_request(-1, 30);
  auto* back = Gtk::make_managed<ZQBackButton>([] {});
  bar->pack_start(*back, false, false);
  // The cloud button lies over its outline in an overlay, which clips each child it lays
  // over to the child's own box.
  auto* cloud = Gtk::make_managed<CloudSyncButton>([] {});
  bar->pack_end(*cloud, false, false);
  // Without the margins the back arrow touches the window's edge. The capture is clipped to the
  // window, so nothing left of the arrow can be read, and its left side counts only if the ring is
  // drawn within its own box.
  content_->set_margin_start(0);
  content_->set_margin_top(0);
  content_->pack_start(*bar, false, false);
  VerifyTextFieldOptions codeOptions;
  codeOptions.onGetCode = [](std::function<void(bool)>) {};
  auto* code = Gtk::make_managed<VerifyTextField>(nullptr, nullptr, codeOptions);
  code->set_size_request(360, -1);
  code->set_halign(Gtk::ALIGN_CENTER);
  content_->pack_start(*code, false, false);
  parking_ = Gtk::make_managed<Gtk::Button>("park");
  content_->pack_end(*parking_, false, false);
  show();
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    theme(dark);
    // Built anew in each round, since showMenu takes the items over and closeTop ends the menu
    // that held them.
    std::vector<PopupMenuItem> items;
    for (const char* text : {"Edit", "Delete"}) items.push_back({Gtk::make_managed<Gtk::Label>(text), [] {}});
    PopupMenu::showMenu({300, 200, 600, 500}, std::move(items), {ZQColors::getColor("menuBg"), Color(0)});
    Gtk::Button* entry = nullptr;
    ASSERT_TRUE(test::pumpUntil([&] {
      // Searched afresh on each pass, so `entry` never keeps a button from an earlier state of the
      // layer. A button not yet allocated is 1 wide; more than 40 shows that the menu has been
      // laid out.
      auto buttons = test::findAll<Gtk::Button>(host_->topLayer());
      entry = buttons.empty() ? nullptr : buttons.front();
      return entry != nullptr && entry->get_allocated_width() > 40;
    }));
    // The keyboard in use on the menu: its entries show the focus.
    entry->grab_focus();
    // One step down and one up cancel out over the two entries. Only the use of the keys matters
    // here, as ringOf places the focus itself.
    test::sendKey(*entry, GDK_KEY_Down);
    test::sendKey(*entry, GDK_KEY_Up);
    for (Gtk::Widget* control : {static_cast<Gtk::Widget*>(back), static_cast<Gtk::Widget*>(&code->getCodeButton()),
                                 static_cast<Gtk::Widget*>(entry), static_cast<Gtk::Widget*>(&cloud->button())}) {
      // The get-code button is the one left over when none of the three comparisons match.
      const std::string kind = control == back            ? "back"
                               : control == entry         ? "menu"
                               : control == &cloud->button() ? "cloud"
                                                             : "verify_code";
      SCOPED_TRACE(kind);
      // For the measure at rest the focus goes to parking_, which lies outside the menu. The menu
      // has to stay open meanwhile, or `entry` would be gone before it is focused again.
      const Ring ring = ringOf(*control);
      EXPECT_GE(ring.strong, control->get_allocated_width() + control->get_allocated_height());
      EXPECT_TRUE(ring.left && ring.right && ring.top && ring.bottom) << "the ring is cut off";
      test::shot(*window_, "focus_ring_" + kind + (dark ? "_dark" : "_light"));
    }
    host_->closeTop();
    test::pumpPending();
  }
}

// A theme colour's tile is a button holding the colour square and its name below it: the
// ring goes round the square, and never through the name.
TEST_F(FocusRingUiTest, AThemeTileRingsItsSquareNotItsName) {
  // The tile is found below by its English name, "Default", so the language has to be set before
  // the page is built.
  LanguageService::getInstance().updateLanguage("en");
  auto* page = Gtk::make_managed<ThemePage>();
  page->set_size_request(520, 420);
  content_->pack_start(*page, false, false);
  parking_ = Gtk::make_managed<Gtk::Button>("park");
  content_->pack_end(*parking_, false, false);
  show();
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    theme(dark);  // the page is built again for it
    Gtk::Label* name = nullptr;
    // The labels are searched for after theme(), because the rebuild replaces those of the round
    // before.
    for (Gtk::Label* l : test::findAll<Gtk::Label>(page)) {
      if (l->get_text() == "Default") name = l;
    }
    ASSERT_NE(name, nullptr);
    // Climbs from the label to the nearest button that holds it; running out of parents leaves
    // null, which the assertion catches.
    Gtk::Widget* tile = name->get_parent();
    while (tile != nullptr && dynamic_cast<Gtk::Button*>(tile) == nullptr) tile = tile->get_parent();
    ASSERT_NE(tile, nullptr);
    auto squares = test::findAll<Gtk::DrawingArea>(tile);
    // With exactly one drawing area in the tile, front() can only be the colour square.
    ASSERT_EQ(squares.size(), 1u);
    const Ring ring = ringOf(*tile);
    // Gives a widget's box in the tile's coordinates, the same ones ring.pixels uses, so the two
    // compare directly.
    const auto box = [&](Gtk::Widget& w) {
      int x = 0, y = 0;
      EXPECT_TRUE(w.translate_coordinates(*tile, 0, 0, x, y));
      return Gdk::Rectangle(x, y, w.get_allocated_width(), w.get_allocated_height());
    };
    const Gdk::Rectangle text = box(*name), square = box(*squares.front());
    int onText = 0;
    // The ring's own side flags are measured against the whole tile, name included. The sides are
    // worked out again here against the square alone.
    bool above = false, below = false, left = false, right = false;
    const int midX = square.get_x() + square.get_width() / 2, midY = square.get_y() + square.get_height() / 2;
    for (const auto& [x, y] : ring.pixels) {
      // Adds 1 for a pixel inside the name's box, whose far edges are excluded: a name at x 10 and
      // 40 wide covers columns 10 to 49.
      onText += x >= text.get_x() && x < text.get_x() + text.get_width() && y >= text.get_y() &&
                y < text.get_y() + text.get_height();
      // A side counts when a strong pixel lies within 3 of the edge, inside or outside, and within
      // 3 of that side's middle. For a square at x 10 and 60 wide, midX is 40: the top is looked
      // for in columns 37 to 43, and the left side in columns 7 to 13.
      const bool nearX = std::abs(x - midX) < 4, nearY = std::abs(y - midY) < 4;
      above |= nearX && std::abs(y - square.get_y()) < 4;
      below |= nearX && std::abs(y - (square.get_y() + square.get_height())) < 4;
      left |= nearY && std::abs(x - square.get_x()) < 4;
      right |= nearY && std::abs(x - (square.get_x() + square.get_width())) < 4;
    }
    // The square's size sets the amount, not the tile's, since the ring has only the square to go
    // round.
    EXPECT_GE(ring.strong, square.get_width() + square.get_height()) << "too little of a ring stands out 3:1";
    EXPECT_EQ(onText, 0) << "the ring runs through the name";
    EXPECT_TRUE(above && below && left && right) << "the ring does not go round the square";
    test::shot(*window_, std::string("focus_ring_theme_tile") + (dark ? "_dark" : "_light"));
  }
}

// The alert's action buttons fill the bottom of its card, which clips what lies outside it
// and rounds its lower corners: each button's whole ring shows, inside the card and clear
// of its rounded corners.
TEST_F(FocusRingUiTest, AlertButtonsRingInsideTheirCard) {
  // No parking button is made here, so parking_ stays null and the measure at rest is taken with
  // the window's focus cleared.
  show();
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    theme(dark);
    DialogAlertOptions options;
    options.content = "Close the window?";
    DialogUtil::showCupertinoAlertDialog("Cancel", [] {}, "Confirm", [] {}, "Close", options);
    Gtk::Widget* card = nullptr;
    std::vector<Gtk::Button*> buttons;
    // Waits for the card, found by its style class, and for both buttons with the last one laid
    // out; sizes read earlier would be those of unallocated widgets.
    ASSERT_TRUE(test::pumpUntil([&] {
      for (Gtk::Widget* w : test::findAll<Gtk::Widget>(host_->topLayer())) {
        if (w->get_style_context()->has_class("alert-card")) card = w;
      }
      buttons = test::findAll<Gtk::Button>(host_->topLayer());
      return card != nullptr && buttons.size() == 2 && buttons.back()->get_allocated_width() > 40;
    }));
    const int cardWidth = card->get_allocated_width(), cardHeight = card->get_allocated_height();
    const double corner = 15;  // the card's
    for (Gtk::Button* button : buttons) {
      const std::string label = button->get_label();
      SCOPED_TRACE(label);
      const Ring ring = ringOf(*button);
      EXPECT_GE(ring.strong, button->get_allocated_width() + button->get_allocated_height());
      EXPECT_TRUE(ring.left && ring.right && ring.top && ring.bottom) << "a side of the ring is cut off";
      int bx = 0, by = 0;
      // Ring pixels are relative to the button; adding bx and by moves them into the card's
      // coordinates.
      ASSERT_TRUE(button->translate_coordinates(*card, 0, 0, bx, by));
      int outside = 0;
      for (const auto& [x, y] : ring.pixels) {
        // The pixel's middle in the card, against the card's box and its rounded corners.
        const double cx = bx + x + 0.5, cy = by + y + 0.5;
        // Finds the nearest point of the card shrunk by 15 on each side; only beside a corner do
        // both coordinates move. In a card 300 x 150, a pixel middle at (2.5, 147.5) goes to (15,
        // 135), 17.7 away, and so lies outside the arc. One at (5.5, 144.5) is 13.4 away and
        // inside, and one at (2.5, 75) on a straight side is only 12.5 away. The card must be at
        // least 30 each way, as clamp needs its lower bound not to exceed its upper.
        const double nx = std::clamp(cx, corner, cardWidth - corner), ny = std::clamp(cy, corner, cardHeight - corner);
        const bool inCorner = std::hypot(cx - nx, cy - ny) > corner;
        if (cx < 0 || cy < 0 || cx > cardWidth || cy > cardHeight || inCorner) ++outside;
      }
      EXPECT_EQ(outside, 0) << "ring pixels outside the card or across its rounded corner";
      test::shot(*window_, "focus_ring_alert_" + label + (dark ? "_dark" : "_light"));
    }
    // Closed only after both buttons are measured, as their pointers last no longer than the
    // alert; the next round then finds just its own card and buttons.
    host_->closeTop();
    test::pumpPending();
  }
}

}  // namespace
}  // namespace moravin
