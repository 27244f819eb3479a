// The common views on real widgets: the empty states' picture and place, the loading
// view's spinner stopping while hidden, and the scroll view's footer staying visible.
#include <gtest/gtest.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include "components/common/common_scroll_view.h"
#include "components/common/first_refresh.h"
#include "components/common/loading_empty.h"
#include "components/common/loading_empty2.h"
#include "res/language/language_service.h"
#include "res/theme/zq_images.h"
#include "support/main_loop.h"
#include "support/build_dirs.h"

namespace moravin {
namespace {

// Puts the views in a real 400 x 500 window, runs the main loop until GTK has laid them out, and
// reads sizes, positions, text and state back from the widgets. SetUpTestSuite readies GTK once
// for all the tests, and each test gets its own window_. show() has to come before a measurement,
// since a widget has no real size or place until its window allocates one. LanguageService is
// shared by the whole process, so the test that switches the language ends by setting English
// again.
class CommonViewsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
    // GTK was started through its C call, which reports a missing display instead of ending the
    // process; gtkmm's wrapper types then have to be registered separately.
    Gtk::Main::init_gtkmm_internals();
    ZQImages::setAssetRoot(moravin::test::sourceDir());
  }
  void show(Gtk::Widget& w) {
    window_.set_default_size(400, 500);
    window_.add(w);
    window_.show_all();
    // An unallocated widget reports a height of 1, so 500 means the window's size has reached the
    // view.
    ASSERT_TRUE(test::pumpUntil([&] { return w.get_allocated_height() == 500; }));
    test::pumpPending();
  }
  Gtk::Window window_;
};

TEST_F(CommonViewsTest, EmptyStateDefaultsAndPlace) {
  LoadingEmpty empty("noData");
  EXPECT_EQ(empty.imageKey(), "loadingEmpty");
  show(empty);
  EXPECT_EQ(empty.picture().get_allocated_width(), 100);
  EXPECT_EQ(empty.picture().get_allocated_height(), 100);
  ASSERT_TRUE(empty.picture().get_pixbuf()) << "the default picture was not found";
  EXPECT_EQ(empty.label().get_text(), LanguageService::tr("noData"));
  // Two fifths of the free height above the group, three below.
  const int free = 500 - empty.group().get_allocated_height();
  int x = 0, y = 0;
  ASSERT_TRUE(empty.group().translate_coordinates(empty, 0, 0, x, y));
  // With a group 150 high, 350 is free: y should be 140, leaving 210 below. The tolerance of 1
  // takes up rounding to whole pixels.
  EXPECT_NEAR(y, free * 2 / 5.0, 1);
  EXPECT_NEAR(x, (400 - empty.group().get_allocated_width()) / 2.0, 1);
}

TEST_F(CommonViewsTest, SpinnerStopsWhileHidden) {
  FirstRefresh refresh;
  show(refresh);
  EXPECT_TRUE(refresh.spinning());
  refresh.hide();
  EXPECT_FALSE(refresh.spinning());
  refresh.show();
  EXPECT_TRUE(refresh.spinning());
  EXPECT_EQ(FirstRefresh::litDot(0), 0);
  // An eighth of the 1200 ms cycle is 150 ms, so 451 ms lies just inside step 3; the extra
  // millisecond keeps the check off the boundary.
  EXPECT_EQ(FirstRefresh::litDot(1200 * 3 / 8.0 + 1), 3);
  EXPECT_EQ(FirstRefresh::litDot(1200 + 1), 0);  // one cycle every 1200 ms
}

TEST_F(CommonViewsTest, FooterStaysVisibleWhileTheContentScrolls) {
  CommonScrollViewOptions o;
  for (int i = 0; i < 60; ++i) o.children.push_back(Gtk::make_managed<Gtk::Label>("row " + std::to_string(i)));
  auto* footer = Gtk::make_managed<Gtk::Label>("footer");
  auto* header = Gtk::make_managed<Gtk::Label>("header");
  o.footer = footer;
  o.header = header;
  CommonScrollView view(o);
  show(view);
  auto adj = view.scroller().get_vadjustment();
  ASSERT_GT(adj->get_upper(), adj->get_page_size());  // the content is longer than the view
  // The adjustment clamps this to upper minus page size, which is the very end of the content.
  adj->set_value(adj->get_upper());
  test::pumpPending();
  int x = 0, y = 0;
  ASSERT_TRUE(footer->translate_coordinates(view, 0, 0, x, y));
  EXPECT_EQ(y + footer->get_allocated_height(), 500);
  ASSERT_TRUE(header->translate_coordinates(view, 0, 0, x, y));
  EXPECT_EQ(y, 0);
}

TEST_F(CommonViewsTest, EmptyStatesFollowALanguageSwitchWhileShown) {
  auto& language = LanguageService::getInstance();
  language.updateLanguage("en");
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  auto* pill = Gtk::make_managed<LoadingEmpty2>("noCountdownData", "loadingEmptyCd");
  auto* refresh = Gtk::make_managed<FirstRefresh>();
  box->pack_start(*pill);
  box->pack_start(*refresh);
  show(*box);
  const std::string english = pill->label().get_text();
  EXPECT_EQ(english, LanguageService::tr("noCountdownData"));
  EXPECT_TRUE(pill->picture().get_pixbuf());
  language.updateLanguage("zh_CN");
  // Comparing with tr() alone would also pass if the language had never changed.
  EXPECT_NE(pill->label().get_text(), english);
  EXPECT_EQ(pill->label().get_text(), LanguageService::tr("noCountdownData"));
  EXPECT_EQ(refresh->label().get_text(), LanguageService::tr("loading"));
  language.updateLanguage("en");
}

}  // namespace
}  // namespace moravin
