// The button family on real widgets: what a missing action disables, the keyboard, the
// shadows and fixed sizes, the fitted label in its box, the radio box's report and the
// back button's page close.
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <cstdint>
#include <functional>

#include "components/button/border_button.h"
#include "components/button/border_gradient_button.h"
#include "components/button/border_icon_button.h"
#include "components/button/border_text_button.h"
#include "components/button/floating_add_button.h"
#include "components/button/gradient_button.h"
#include "components/button/zq_back_button.h"
#include "components/button/zq_radio_box.h"
#include "framework/ui/navigator.h"
#include "res/theme/zq_colors.h"
#include "res/theme/zq_text_styles.h"
#include "support/main_loop.h"

namespace moravin {
namespace {

// Packs real button widgets into a box in a window, runs the main loop until they have a size, and
// then checks their sensitivity, allocations, style sheets, callbacks and drawn pixels. Most tests
// create their buttons as managed widgets, hand them to box_ and call showAll() before they read a
// size or the focus, which mean nothing until the window is mapped and laid out. Key presses are
// made by key() and given straight to the window. Where a result may come in a later turn of the
// main loop, the test waits for it with pumpUntil() instead of reading it at once.
class ButtonsTest : public ::testing::Test {
 protected:
  // Without a display the skip returns here, so the gtkmm call below runs only once GTK has
  // started. It registers the C++ wrappers of the GTK types, which this fixture needs because it
  // creates no Gtk::Main object.
  static void SetUpTestSuite() {
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
    Gtk::Main::init_gtkmm_internals();
  }
  void SetUp() override {
    window_.set_default_size(600, 400);
    window_.add(box_);
    box_.set_valign(Gtk::ALIGN_START);  // the buttons' own heights, not the window's
  }
  void showAll() {
    window_.show_all();
    // GTK gives a widget a 1 px allocation before its first layout, so a width above 1 tells that
    // box_ has really been laid out.
    ASSERT_TRUE(test::pumpUntil([&] { return window_.get_mapped() && box_.get_allocated_width() > 1; }));
    test::pumpPending();
  }
  // Sends a press and a release through the window's own handler, so the focused widget gets them
  // without the window system taking part.
  void key(guint keyval) {
    GdkEvent* ev = gdk_event_new(GDK_KEY_PRESS);
    // gdk_event_free() releases the event's window, so the event must own a reference. Without
    // g_object_ref the window would lose one reference per key.
    ev->key.window = GDK_WINDOW(g_object_ref(window_.get_window()->gobj()));
    ev->key.keyval = keyval;
    // Key bindings are looked up by the hardware key.
    GdkKeymapKey* keys = nullptr;
    gint n = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys, &n) &&
        n > 0) {
      ev->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    }
    // GDK leaves the array to the caller to free. If no key was found the pointer is null, which
    // g_free accepts.
    g_free(keys);
    window_.event(ev);
    ev->type = GDK_KEY_RELEASE;
    window_.event(ev);
    gdk_event_free(ev);
    test::pumpPending();
  }
  // Members are destroyed in reverse order, so box_ goes first, while the window that contains it
  // still exists.
  Gtk::Window window_;
  Gtk::Box box_{Gtk::ORIENTATION_HORIZONTAL};
};

TEST_F(ButtonsTest, WithoutActionDisabledAndSkippedByTab) {
  int taps = 0;
  GradientButtonOptions off;
  off.text = "off";
  off.width = 100;
  auto* disabled = Gtk::make_managed<GradientButton>(off);
  // A copy of off, so that only the text and the action differ between the two buttons.
  GradientButtonOptions on = off;
  on.text = "on";
  on.onTap = [&] { ++taps; };
  auto* enabled = Gtk::make_managed<GradientButton>(on);
  BorderButtonOptions border;
  border.width = 80;
  border.height = 30;
  auto* borderOff = Gtk::make_managed<BorderButton>(border);
  box_.pack_start(*disabled, false, false);
  box_.pack_start(*borderOff, false, false);
  box_.pack_start(*enabled, false, false);
  showAll();

  EXPECT_FALSE(disabled->enabled());
  EXPECT_FALSE(disabled->get_sensitive());
  EXPECT_FALSE(borderOff->get_sensitive());
  // A click made by code, on a button that has no action to run. It must not fail and must leave
  // taps at 0, or the counts below would be off.
  disabled->clicked();
  window_.child_focus(Gtk::DIR_TAB_FORWARD);
  EXPECT_TRUE(enabled->is_focus());  // the two disabled ones skipped
  key(GDK_KEY_Return);
  ASSERT_TRUE(test::pumpUntil([&] { return taps == 1; }));
  key(GDK_KEY_space);
  ASSERT_TRUE(test::pumpUntil([&] { return taps == 2; }));
  EXPECT_NE(enabled->styleSheet().find("button:focus"), std::string::npos);
}

// Nothing is shown here: the shadows and the sheet are read right after construction. Each button
// is built from o as it stands at that point, so the order of the changes to o matters, and the
// last button still has its shadow switched off.
TEST_F(ButtonsTest, GradientButtonShadowsAndDisabledColour) {
  GradientButtonOptions o;
  o.text = "x";
  o.width = 100;
  o.shadow = true;
  // The shadow is switched on but no list is given, so the button must supply its own: one shadow
  // in the primary colour at 15 percent, moved 7.5 down.
  GradientButton defaultShadow(o);
  const auto cast = defaultShadow.castShadows();
  ASSERT_EQ(cast.size(), 1u);
  EXPECT_EQ(cast[0].color, ZQColors::getColor("primary").withOpacity(0.15));
  EXPECT_EQ(cast[0].offsetY, 7.5);

  o.shadow = false;
  o.shadows = BoxShadows::getNormalShadow(Color(0xFF000000));
  EXPECT_TRUE(GradientButton(o).castShadows().empty());  // the switch wins over the list

  // Disabled: the disabled colour replaces the gradient in the disabled state.
  o.disabledColor = Color(0xFF123456);
  GradientButton disabled(o);
  // The top byte of the colour is its alpha, so 0xFF123456 is opaque and appears in the sheet as
  // #123456. Matching both declarations in one string shows that the rule that sets the colour
  // also removes the gradient.
  EXPECT_NE(disabled.styleSheet().find("button:disabled { background-image: none; background-color: #123456"),
            std::string::npos)
      << disabled.styleSheet();
}

// The buttons that cast a shadow paint it themselves from a kept mask (their style sheet
// has none, which GTK would blur again on every frame): the shadow still shows below them.
TEST_F(ButtonsTest, ShadowedButtonsPaintTheirShadowBelowTheirBox) {
  // Moved 4 down and blurred by 6, this shadow reaches 4 + 6 = 10 px below the box.
  const std::vector<BoxShadow> strong{{Color(0xFF000000), 0, 4, 6, 0}};
  struct Case {
    const char* name;
    // A factory, so that each button is created in its own turn of the loop and can be handed to
    // box_, which owns it from then on.
    std::function<ThemedButton*()> make;
  };
  const Case cases[] = {
      {"floating add", [] { return Gtk::make_managed<FloatingAddButton>(23, "page", [] {}); }},
      {"border icon", [] { return Gtk::make_managed<BorderIconButton>(BorderIconButtonOptions{.radius = 20}); }},
      {"border gradient",
       [&] {
         return Gtk::make_managed<BorderGradientButton>(
             BorderGradientButtonOptions{.text = "Save", .width = 62, .height = 26, .shadows = strong});
       }},
      {"border", [&] { return Gtk::make_managed<BorderButton>(BorderButtonOptions{.text = "Cancel", .width = 80, .height = 30, .shadows = strong}); }},
  };
  box_.set_orientation(Gtk::ORIENTATION_VERTICAL);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // get_children() returns a separate list, so removing children while walking through it is
    // fine.
    for (Gtk::Widget* child : box_.get_children()) box_.remove(*child);
    ThemedButton* button = c.make();
    button->set_halign(Gtk::ALIGN_CENTER);
    button->set_valign(Gtk::ALIGN_START);
    button->set_margin_top(20);
    box_.pack_start(*button, false, false);
    showAll();
    // From the second turn on the window is already mapped and the wait in showAll() is met at
    // once, so the new button's own height is waited for here.
    ASSERT_TRUE(test::pumpUntil([&] { return button->get_allocated_height() > 1; }));
    const std::string sheet = button->styleSheet();
    // Equal first and last positions mean that the text occurs at most once; with no match both
    // are npos, which passes too.
    EXPECT_EQ(sheet.find("box-shadow"), sheet.rfind("box-shadow")) << "only the reset to none: " << sheet;
    // Drawn off-screen: other tests' windows on a shared display may cover this one.
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, window_.get_allocated_width(),
                                               window_.get_allocated_height());
    auto cr = Cairo::Context::create(surface);
    gtk_widget_draw(GTK_WIDGET(window_.gobj()), cr->cobj());
    surface->flush();
    int x = 0, y = 0;
    button->translate_coordinates(window_, button->get_allocated_width() / 2, button->get_allocated_height(), x, y);
    const auto at = [&](int px, int py) {
      // Rows are stepped in bytes by the stride, pixels in units of 32 bits. RGB24 leaves the top
      // byte unused, so the mask drops it from the comparison.
      return reinterpret_cast<const std::uint32_t*>(surface->get_data() + py * surface->get_stride())[px] & 0xFFFFFFu;
    };
    // With the strong shadow's reach of 10 px, 2 px below the button lies within it and 60 px
    // below shows the bare window.
    EXPECT_NE(at(x, y + 2), at(x, y + 60)) << "no shadow right below the button";
  }
}

TEST_F(ButtonsTest, FixedBoxWithFittedLabelAndPillBorder) {
  GradientButtonOptions o;
  o.text = "A confirm label much too long for its button to hold at full size";
  o.width = 150;
  o.height = 40;
  o.onTap = [] {};
  auto* fitted = Gtk::make_managed<GradientButton>(o);
  GradientButtonOptions withIcon = o;
  // The copy keeps the long text and the height of 40 but gives up the fixed width of 150, so this
  // label has no narrow box to shrink into.
  withIcon.width = INFINITY;
  withIcon.icon = Gtk::make_managed<Gtk::Label>("*");
  auto* iconButton = Gtk::make_managed<GradientButton>(withIcon);
  BorderButtonOptions b;
  b.text = "Cancel";
  b.textStyle = ZQTextStyles::textMain14();
  b.width = 90;
  b.height = 30;
  auto* pill = Gtk::make_managed<BorderButton>(b);
  box_.pack_start(*fitted, false, false);
  box_.pack_start(*iconButton, false, false);
  box_.pack_start(*pill, false, false);
  showAll();
  EXPECT_EQ(fitted->get_allocated_width(), 150);  // the long label does not widen the box
  EXPECT_EQ(fitted->get_allocated_height(), 40);
  ASSERT_TRUE(test::pumpUntil([&] { return fitted->label().fitted().fontSize < 16; }));
  EXPECT_GE(fitted->label().fitted().fontSize, 8);
  EXPECT_EQ(iconButton->label().fitted().fontSize, 16);  // beside an icon: never shrunk
  EXPECT_NE(pill->styleSheet().find("border-radius: 30px"), std::string::npos);  // radius = height
}

TEST_F(ButtonsTest, BorderTextButtonKeepsItsLimits) {
  BorderTextButtonOptions o;
  o.textStyle = ZQTextStyles::textMain14();
  o.height = 30;
  o.minWidth = 60;
  o.maxWidth = 120;
  o.onTap = [] {};
  // Built before the text is set, so only minWidth gives this button its 60 px. The next one gets
  // a text that needs more than 120 px and is stopped by maxWidth.
  auto* empty = Gtk::make_managed<BorderTextButton>(o);
  o.text = "A very long label for a text button with limits";
  auto* longer = Gtk::make_managed<BorderTextButton>(o);
  box_.pack_start(*empty, false, false);
  box_.pack_start(*longer, false, false);
  showAll();
  EXPECT_EQ(empty->get_allocated_width(), 60);
  EXPECT_EQ(empty->label().text(), "");
  EXPECT_EQ(longer->get_allocated_width(), 120);
  EXPECT_EQ(longer->get_allocated_height(), 30);
}

TEST_F(ButtonsTest, RadioBoxReportsTheNegationAndKeepsItsValue) {
  // Both boxes report into one list, so the order of the reports across them is checked as well.
  std::vector<bool> reports;
  auto* checked = Gtk::make_managed<ZQRadioBox>(20, true, [&](bool v) { reports.push_back(v); });
  auto* unchecked = Gtk::make_managed<ZQRadioBox>(20, false, [&](bool v) { reports.push_back(v); });
  box_.pack_start(*checked, false, false);
  box_.pack_start(*unchecked, false, false);
  showAll();
  ASSERT_TRUE(test::pumpUntil([&] { return !checked->pulsing(); }));  // the pulse on first showing ends
  EXPECT_DOUBLE_EQ(checked->currentScale(), 0.8);
  checked->clicked();
  // This proves that the click starts a pulse only because the first one was seen to end above.
  EXPECT_TRUE(checked->pulsing());
  unchecked->clicked();
  checked->clicked();
  // The first click reports not true, so false; the second box reports true. The third click
  // reports false again because the first did not change the box's own value.
  EXPECT_EQ(reports, (std::vector<bool>{false, true, false}));
  EXPECT_TRUE(checked->checked());  // shown until the owner rebuilds it
}

TEST_F(ButtonsTest, BackButtonClosesItsOwnPageUnlessGivenAnAction) {
  int actions = 0;
  // Both pointers are filled when the builder of /b runs, so they are usable only after that page
  // is pushed, and not once it has been closed.
  ZQBackButton* withAction = nullptr;
  ZQBackButton* plain = nullptr;
  auto* nav = Gtk::make_managed<Navigator>(
      "back-test", std::vector<RouteDef>{
                       {"/a", [] { return Gtk::make_managed<Gtk::Label>("a"); }, nullptr, RouteTransition::none},
                       {"/b",
                        [&] {
                          auto* page = Gtk::make_managed<Gtk::Box>();
                          withAction = Gtk::make_managed<ZQBackButton>([&] { ++actions; });
                          plain = Gtk::make_managed<ZQBackButton>();
                          page->pack_start(*withAction);
                          page->pack_start(*plain);
                          return page;
                        },
                        nullptr, RouteTransition::none}});
  box_.pack_start(*nav, true, true);
  nav->push("/a");
  nav->push("/b");
  showAll();
  // The button with an action goes first, because it must leave /b open for the second button to
  // close.
  withAction->clicked();
  EXPECT_EQ(actions, 1);
  EXPECT_EQ(nav->current(), "/b");
  plain->clicked();
  EXPECT_EQ(nav->current(), "/a");
}

TEST_F(ButtonsTest, FloatingAddButtonTagAndSize) {
  int taps = 0;
  auto* fab = Gtk::make_managed<FloatingAddButton>(23, "Note", [&] { ++taps; });
  box_.pack_start(*fab, false, false);
  showAll();
  EXPECT_EQ(fab->pageTag(), "Note");
  // The first argument is half the width: 23 gives 46. The allocation does not include the margin,
  // which is why the margin is checked by itself.
  EXPECT_EQ(fab->get_allocated_width(), 46);
  EXPECT_EQ(fab->get_margin_end(), 10);
  fab->clicked();
  EXPECT_EQ(taps, 1);
}

}  // namespace
}  // namespace moravin
