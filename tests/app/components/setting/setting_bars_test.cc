// The settings rows on real widgets: labels shrink to their floor before the ellipsis, a
// hidden arrow, the arrows of rows with and without a value end at one line, a disabled
// drop-down, and a switch that shows only the value it is given.
#include <gtkmm/switch.h>

#include "../picker/picker_widget_fixture.h"
#include "components/setting/setting_arrow.h"
#include "components/setting/setting_click_bar.h"
#include "components/setting/setting_color_click_bar.h"
#include "components/setting/setting_drop_bar.h"
#include "components/setting/setting_multi_drop_bar.h"
#include "components/setting/setting_switch_bar.h"

namespace moravin {
namespace {

using test::PickerWidgetTest;

TEST_F(PickerWidgetTest, LabelsShrinkToTheirFloorThenEllipsize) {
  const std::string longTitle(80, 'W');
  SettingClickBar::Options click;
  click.title = longTitle;
  click.arrowSize = 0;
  click.trailingGap = 12;
  auto* clickBar = Gtk::make_managed<SettingClickBar>(click);
  auto* colorBar = Gtk::make_managed<SettingColorClickBar>(SettingColorClickBar::Options{longTitle, Color(0xFF00FF00)});
  auto* switchBar = Gtk::make_managed<SettingSwitchBar>(SettingSwitchBar::Options{longTitle, [](bool) {}});
  auto* shortBar = Gtk::make_managed<SettingClickBar>(SettingClickBar::Options{"Theme"});
  // The element type is spelled out because the pointers have different classes, from which no
  // common type would be deduced.
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{clickBar, colorBar, switchBar, shortBar}) {
    content_->pack_start(*w, false, false);
  }
  // Set before show(), since GTK uses the default size when a window is first shown. The 80 wide
  // letters must not fit, or the labels would not shrink to their floor.
  window_->set_default_size(400, 600);
  show();
  EXPECT_FALSE(clickBar->hasArrow());
  EXPECT_TRUE(shortBar->hasArrow());
  struct Case {
    const char* name;
    // A reference to the bar's own label, so the fit is computed on the widget that was really
    // laid out.
    FittedLabel& label;
    double floor;
  };
  // The floors differ by row: the click row's title may shrink to 7, the switch row's only to 8.
  const Case cases[] = {{"click", clickBar->titleLabel(), 7}, {"switch", switchBar->titleLabel(), 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Needs the allocated width, which is only meaningful once show() has laid the rows out.
    const FittedText fit = c.label.fitFor(c.label.get_allocated_width());
    EXPECT_EQ(fit.fontSize, c.floor);
    EXPECT_TRUE(fit.ellipsize);
  }
  // The counter-example: a title with enough room stays at 14, so the small sizes above come from
  // lack of space.
  EXPECT_EQ(shortBar->titleLabel().fitFor(shortBar->titleLabel().get_allocated_width()).fontSize, 14);
  EXPECT_FALSE(colorBar->button().get_sensitive()) << "no tap action: the colour row is disabled";
}

TEST_F(PickerWidgetTest, ArrowsOfTheClickRowsEndAtOneLine) {
  std::vector<Gtk::Widget*> bars = {
      Gtk::make_managed<SettingClickBar>(SettingClickBar::Options{"Theme", "Dark"}),
      Gtk::make_managed<SettingClickBar>(SettingClickBar::Options{"Language"}),
      Gtk::make_managed<SettingColorClickBar>(SettingColorClickBar::Options{"Colour", Color(0xFF00FF00), [] {}}),
  };
  for (Gtk::Widget* w : bars) content_->pack_start(*w, false, false);
  show();
  std::vector<int> ends;
  for (Gtk::Widget* bar : bars) {
    std::vector<SettingArrow*> arrows;
    test::collectWidgets(*bar, arrows);
    // Stops the test here if the count is off, as arrows[0] is used next.
    ASSERT_EQ(arrows.size(), 1u);
    int x = 0, y = 0;
    ASSERT_TRUE(arrows[0]->translate_coordinates(*bar, 0, 0, x, y));
    // The gap between the arrow's right edge and the bar's. In a bar 400 wide, an arrow 18 wide at
    // x 370 would give 400 - (370 + 18) = 12.
    ends.push_back(bar->get_allocated_width() - (x + arrows[0]->get_allocated_width()));
  }
  EXPECT_EQ(ends[1], ends[0]) << "with and without a value";
  EXPECT_EQ(ends[2], ends[0] + 8) << "the colour row keeps its 8 px after the arrow";
}

TEST_F(PickerWidgetTest, DisabledDropBarOpensNothingAndMarksTheFirstEqualItem) {
  std::vector<int> chosen;
  SettingDropBar::Options o;
  // "2" stands at index 1 and again at index 2; the value is matched by text, so the first of them
  // is the one marked.
  o.items = {"1", "2", "2", "3"};
  o.title = "Max rows";
  o.value = "2";
  // Receives the item's index, not its text. Both bars report into the same list, so a stray
  // report from the disabled one would show up in the final comparison.
  o.onChosen = [&](int i) { chosen.push_back(i); };
  auto* enabled = Gtk::make_managed<SettingDropBar>(o);
  // The options are reused for the second bar, while the first is still expected to show the "2"
  // it was built with.
  o.disabled = true;
  o.value = "9";  // no item: shown as it is, nothing marked
  auto* disabled = Gtk::make_managed<SettingDropBar>(o);
  content_->pack_start(*enabled, false, false);
  content_->pack_start(*disabled, false, false);
  show();
  EXPECT_EQ(enabled->dropDown().selected(), 1);
  EXPECT_EQ(disabled->dropDown().selected(), -1);
  EXPECT_EQ(disabled->dropDown().faceText(), "9");
  // Emits the signal directly, and the pending events are run before the check so that a list
  // opening late would be noticed.
  disabled->dropDown().clicked();
  test::pumpPending();
  EXPECT_FALSE(disabled->dropDown().isOpen());
  enabled->dropDown().clicked();
  ASSERT_TRUE(enabled->dropDown().isOpen());
  enabled->dropDown().choose(3);
  // The choice may be reported from a later turn of the main loop, so it is waited for.
  ASSERT_TRUE(test::pumpUntil([&] { return !chosen.empty(); }));
  EXPECT_EQ(chosen, std::vector<int>{3});
  EXPECT_FALSE(enabled->dropDown().isOpen());
}

TEST_F(PickerWidgetTest, SwitchShowsOnlyTheValueItIsGiven) {
  std::vector<bool> reported;
  // The callback only records the value and stores nothing, which stands for a caller that does
  // not take the change over. The last option is the value shown, on.
  auto* bar = Gtk::make_managed<SettingSwitchBar>(
      SettingSwitchBar::Options{"Play alarm", [&](bool v) { reported.push_back(v); }, SettingShape::single, true});
  auto* off = Gtk::make_managed<SettingSwitchBar>(SettingSwitchBar::Options{"Locked", nullptr});
  content_->pack_start(*bar, false, false);
  content_->pack_start(*off, false, false);
  show();
  bar->toggle().set_active(false);  // as a click does
  // The report is expected at once, whereas the switch goes back only while the main loop runs.
  EXPECT_EQ(reported, std::vector<bool>{false});
  ASSERT_TRUE(test::pumpUntil([&] { return bar->toggle().get_active(); })) << "not stored: back to on";
  // GtkSwitch keeps the slider position (active) apart from the underlying state, so both must be
  // on again.
  EXPECT_TRUE(bar->toggle().get_state());
  // Without a callback the switch cannot be used.
  EXPECT_FALSE(off->toggle().get_sensitive());
}

TEST_F(PickerWidgetTest, MultiDropBarHandsItsRowToTheCaller) {
  Gtk::Widget* got = nullptr;
  SettingMultiDropBar::Options o;
  o.title = std::string(60, 'W');
  o.value = "Sat,Sun";
  // The click is made on the value button, but the caller is handed the whole bar, which is what
  // got is compared with.
  o.onTap = [&](Gtk::Widget& row) { got = &row; };
  auto* bar = Gtk::make_managed<SettingMultiDropBar>(o);
  content_->pack_start(*bar, false, false);
  window_->set_default_size(400, 600);
  show();
  bar->valueButton().clicked();
  EXPECT_EQ(got, bar);
  // Reads the label's ellipsis mode, not whether this title is in fact cut.
  EXPECT_EQ(bar->titleLabel().get_ellipsize(), Pango::ELLIPSIZE_END);
  EXPECT_EQ(bar->valueText(), "Sat,Sun");
}

}  // namespace
}  // namespace moravin
