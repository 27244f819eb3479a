// The theme carried into GTK: widget colours follow the style sheet in light and dark mode,
// the sheet is reloaded after a switch, the GTK settings are followed, and every picture of
// the image table loads and tints. With MORAVIN_SCREENSHOT_DIR set, a sample window with
// English, Chinese and Korean texts is captured in both modes (ImageMagick `import`).
#include <glibmm/spawn.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "res/language/language_service.h"
#include "res/theme/gtk/theme_css_bridge.h"
#include "res/theme/gtk/zq_image_loader.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_colors.h"
#include "res/theme/zq_images.h"
#include "support/main_loop.h"
#include "support/build_dirs.h"

namespace moravin {
namespace {

bool haveDisplay() {
  static const bool ok = [] {
    if (!gtk_init_check(nullptr, nullptr)) return false;
    Gtk::Main::init_gtkmm_internals();
    return true;
  }();
  return ok;
}

struct Theme {
  std::string mode = "light";
  int color = 1;
  bool desktopDark = false;
  ThemeService service{ThemeService::Store{[this] { return mode; }, [this](const std::string& m) { mode = m; },
                                           [this] { return color; }, [this](int c) { color = c; }, [] { return 1.0; },
                                           [] { return false; }},
                       [this] { return desktopDark; }};
};

Color colorOf(Gtk::Widget& widget) {
  const Gdk::RGBA c = widget.get_style_context()->get_color(Gtk::STATE_FLAG_NORMAL);
  return Color::fromARGB(static_cast<int>(std::lround(c.get_alpha() * 255)), static_cast<int>(std::lround(c.get_red() * 255)),
                         static_cast<int>(std::lround(c.get_green() * 255)), static_cast<int>(std::lround(c.get_blue() * 255)));
}

Gtk::Label* styledLabel(const std::string& text, const char* styleClass) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->get_style_context()->add_class(styleClass);
  label->set_xalign(0);
  label->set_line_wrap(true);
  return label;
}

std::string tableText(TranslationTables::TableId id, std::string_view key) {
  return std::string(TranslationTables::text(id, key).value_or(key));
}

// A window in the look of the application: title, one card per language with a few table
// texts, a field with the input border, theme-coloured chips and tinted pictures.
class SampleWindow : public Gtk::Window {
 public:
  SampleWindow() {
    set_default_size(880, 660);
    set_title("Moravin");
    get_style_context()->add_class("moravin");
    auto* page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
    page->set_border_width(18);
    title_ = styledLabel("Moravin", "textLeadBig22");
    page->pack_start(*title_, Gtk::PACK_SHRINK);

    using Id = TranslationTables::TableId;
    auto* grid = Gtk::make_managed<Gtk::Grid>();
    grid->set_row_spacing(10);
    grid->set_column_spacing(10);
    grid->set_column_homogeneous(true);
    const Id ids[] = {Id::en, Id::zh_CN, Id::zh_TW, Id::ko};
    for (int i = 0; i < 4; ++i) {
      const Id id = ids[i];
      auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
      card->get_style_context()->add_class("moravin-card");
      card->get_style_context()->add_class("normalBoxShadow");
      auto* heading = styledLabel(tableText(id, std::array{"english", "chineseSimplified", "chineseTraditional", "korean"}[i]),
                                  "textTitle16");
      if (i == 0) heading_ = heading;
      card->pack_start(*heading, Gtk::PACK_SHRINK);
      card->pack_start(*styledLabel(tableText(id, "confirmCloseApp"), "textBody16"), Gtk::PACK_SHRINK);
      card->pack_start(*styledLabel(TextTemplate::fill(tableText(id, "syncSuccess"), 3, 12), "textNormalMid_Mid14"),
                       Gtk::PACK_SHRINK);
      std::string week;
      for (int d = 1; d <= 7; ++d) week += tableText(id, "calWeek" + std::to_string(d)) + (d < 7 ? " " : "");
      card->pack_start(*styledLabel(week, "textSubtitle14"), Gtk::PACK_SHRINK);
      card->pack_start(*styledLabel(tableText(id, "festivalLunar20000") + " · " + tableText(id, "solarTerms5") + " · " +
                                        tableText(id, "calMonth3"),
                                    "textMain14"),
                       Gtk::PACK_SHRINK);
      auto* entry = Gtk::make_managed<Gtk::Entry>();
      entry->set_placeholder_text(tableText(id, "pwdHint"));
      entry->get_style_context()->add_class(i % 2 == 0 ? "outlineInputPrimary" : "outlineInputGray");
      card->pack_start(*entry, Gtk::PACK_SHRINK);
      auto* chip = styledLabel(tableText(id, "syncSysCalendar"), "textImportantNormal_White16");
      chip->get_style_context()->add_class("sample-chip");
      chip->set_xalign(0.5);
      card->pack_start(*chip, Gtk::PACK_SHRINK);
      grid->attach(*card, i % 2, i / 2);
    }
    page->pack_start(*grid, Gtk::PACK_SHRINK);

    icons_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    page->pack_start(*icons_, Gtk::PACK_SHRINK);
    add(*page);
  }

  // Draws the pictures for the theme as it is now (screens take them again on a rebuild).
  void drawIcons(bool dark, int themeColor) {
    for (Gtk::Widget* child : icons_->get_children()) icons_->remove(*child);
    const Color ink = ZQColors::resolve("textPowerful", dark, themeColor);
    const Color primary = ZQColors::resolve("primary", dark, themeColor);
    const std::pair<const char*, bool> keys[] = {
        {"appLogo", false}, {"tabHomeAct", true}, {"tabNote", false}, {"tabReminder", false}, {"tabCountDown", false},
        {"iconvSearch", false}, {"iconvCloudSync", false}, {"iconStar", true}, {"calendarXiu", false},
        {"calendarBan", false}, {"iconWechat", false}, {"floatAdd", false}};
    for (const auto& [key, usePrimary] : keys) {
      const bool raw = std::string_view(key) == "appLogo" || std::string_view(key).starts_with("calendar") ||
                       std::string_view(key) == "iconWechat" || std::string_view(key) == "floatAdd";
      auto pixbuf = ZQImageLoader::render(ZQImages::getImgPath(key, ImageFormat::svg, dark), 36, 36,
                                          raw ? std::nullopt : std::optional<Color>(usePrimary ? primary : ink));
      icons_->pack_start(*Gtk::make_managed<Gtk::Image>(pixbuf), Gtk::PACK_SHRINK);
    }
    auto background = ZQImageLoader::render(ZQImages::getImgPath("bgcdwFestival", ImageFormat::png, dark), 72, 72);
    icons_->pack_start(*Gtk::make_managed<Gtk::Image>(background), Gtk::PACK_SHRINK);
    auto empty = ZQImageLoader::render(ZQImages::getImgPath("loadingEmptyNote", ImageFormat::png, dark), 72, 72);
    icons_->pack_start(*Gtk::make_managed<Gtk::Image>(empty), Gtk::PACK_SHRINK);
    icons_->show_all();
  }

  Gtk::Label* title_ = nullptr;
  Gtk::Label* heading_ = nullptr;
  Gtk::Box* icons_ = nullptr;
};

void capture(const std::string& name) {
  const char* dir = std::getenv("MORAVIN_SCREENSHOT_DIR");
  if (dir == nullptr || *dir == '\0') return;
  const std::string out = (std::filesystem::path(dir) / name).string();
  int status = 0;
  Glib::spawn_sync("", std::vector<std::string>{"import", "-window", "root", out}, Glib::SPAWN_SEARCH_PATH, {},
                   nullptr, nullptr, &status);
  EXPECT_EQ(status, 0) << "import failed for " << out;
}

void settle() {
  // Let the window map, lay out and draw before it is looked at.
  int frames = 0;
  ASSERT_TRUE(test::pumpUntil([&] { return ++frames > 60; }));
  while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

class ThemeCssBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!haveDisplay()) GTEST_SKIP() << "no display";
    ZQImages::setAssetRoot(moravin::test::sourceDir());
  }
  void TearDown() override { ZQImages::setAssetRoot({}); }
};

TEST_F(ThemeCssBridgeTest, WidgetsTakeTheThemeColoursAndFollowASwitch) {
  Theme theme;
  ThemeCssBridge bridge(theme.service);
  auto extra = Gtk::CssProvider::create();
  extra->load_from_data(
      ".sample-chip { background-color: @primary; border-radius: 16px; padding: 6px 12px; }"
      ".moravin-card { padding: 12px; margin: 6px; }");
  Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), extra, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);

  SampleWindow window;
  window.drawIcons(false, 1);
  window.show_all();
  settle();
  EXPECT_EQ(bridge.loadCount(), 1);
  EXPECT_EQ(colorOf(*window.heading_), ZQColors::resolve("titleText", false, 1));
  EXPECT_EQ(colorOf(*window.title_), ZQColors::resolve("textPowerful", false, 1));
  capture("theme_light.png");

  theme.service.changeTheme(EThemeMode::dark);
  theme.service.changeThemeColor(EThemeColor::summer);
  EXPECT_EQ(bridge.loadCount(), 1);  // the sheet waits for the rebuild
  ASSERT_TRUE(test::pumpUntil([&] { return bridge.loadCount() == 2; }));
  window.drawIcons(true, 6);
  settle();
  EXPECT_EQ(colorOf(*window.heading_), Color(0xFFFFFFFF));
  EXPECT_EQ(colorOf(*window.title_), ZQColors::resolve("textPowerful", true, 6));
  EXPECT_NE(bridge.css().find("@define-color primary #FF8D01;"), std::string::npos);
  capture("theme_dark.png");
  Gtk::StyleContext::remove_provider_for_screen(Gdk::Screen::get_default(), extra);
}

TEST_F(ThemeCssBridgeTest, FollowsTheGtkDarkPreference) {
  Theme theme;
  theme.mode = "system";
  theme.service.setPlatformDarkProvider(&ThemeCssBridge::gtkPrefersDark);
  ThemeCssBridge bridge(theme.service);
  bridge.followGtkSettings();
  auto settings = Gtk::Settings::get_default();
  settings->property_gtk_application_prefer_dark_theme() = false;
  test::pumpPending();
  const int before = bridge.loadCount();
  settings->property_gtk_application_prefer_dark_theme() = true;
  EXPECT_TRUE(ThemeCssBridge::gtkPrefersDark());
  ASSERT_TRUE(test::pumpUntil([&] { return bridge.loadCount() > before; }));
  EXPECT_TRUE(theme.service.isDarkMode());
  EXPECT_NE(bridge.css().find("@define-color scaffoldBg #101010;"), std::string::npos);
  settings->property_gtk_application_prefer_dark_theme() = false;
}

TEST_F(ThemeCssBridgeTest, EveryPictureLoadsAndTints) {
  for (const ZQImages::Entry& e : ZQImages::entries()) {
    for (const ImageFormat format : {ImageFormat::png, ImageFormat::svg}) {
      const std::string path = ZQImages::getImgPath(e.key, format, false);
      const auto image = ZQImageLoader::loadAssetImage(path);
      ASSERT_TRUE(image) << path;
      EXPECT_GT(image->get_width(), 0);
    }
  }
  // Tinting keeps each pixel's coverage and replaces its colour.
  const auto red = ZQImageLoader::render("assets/images/icon_close.svg", 48, 48, Color(0xFFFF0000));
  ASSERT_TRUE(red);
  EXPECT_EQ(red->get_width(), 48);
  int painted = 0;
  const guint8* px = red->get_pixels();
  for (int y = 0; y < red->get_height(); ++y) {
    for (int x = 0; x < red->get_width(); ++x) {
      const guint8* p = px + y * red->get_rowstride() + x * 4;
      if (p[3] == 0) continue;
      ++painted;
      EXPECT_EQ(p[0], 255);
      EXPECT_EQ(p[1], 0);
      EXPECT_EQ(p[2], 0);
    }
  }
  EXPECT_GT(painted, 50);
  // A tall picture keeps its proportions inside its box.
  const auto arrow = ZQImageLoader::render("assets/images/arrow_right_h.svg", 40, 40);
  ASSERT_TRUE(arrow);
  EXPECT_EQ(arrow->get_height(), 40);
  EXPECT_LT(arrow->get_width(), 10);
  // Unknown keys and paths outside the bundle give nothing, without failing.
  EXPECT_FALSE(ZQImageLoader::loadAssetImage(""));
  EXPECT_FALSE(ZQImageLoader::loadAssetImage("../../etc/passwd"));
  Gtk::Image* none = ZQImageLoader::getImage("noSuchImage");
  EXPECT_FALSE(none->get_pixbuf());
  delete none;
}

// A countdown card's picture lies over the card colour of its kind, which the theme
// changes: it may only tint that colour. A picture with a backdrop of its own stood as a
// light block on the dark card, over the card's title and date.
TEST_F(ThemeCssBridgeTest, CountdownPicturesLetTheCardColourThrough) {
  for (const char* key : {"bgcdCustom", "bgcdBirthday", "bgcdMemorial", "bgcdFestival", "bgcdExam"}) {
    for (const ImageFormat format : {ImageFormat::png, ImageFormat::svg}) {
      const std::string path = ZQImages::getImgPath(key, format, false);
      SCOPED_TRACE(path);
      const auto picture = ZQImageLoader::render(path, 150, 150);
      ASSERT_TRUE(picture);
      ASSERT_TRUE(picture->get_has_alpha());
      int mostOpaque = 0;
      const guint8* px = picture->get_pixels();
      for (int y = 0; y < picture->get_height(); ++y) {
        for (int x = 0; x < picture->get_width(); ++x) {
          mostOpaque = std::max<int>(mostOpaque, px[y * picture->get_rowstride() + x * 4 + 3]);
        }
      }
      EXPECT_LT(mostOpaque, 128);
    }
  }
}

// Image widgets of one picture share its drawing: a widget asked in another colour or size
// must still get its own.
TEST_F(ThemeCssBridgeTest, ImageWidgetsGetTheirOwnColourAndSize) {
  auto firstColour = [](Gtk::Image* image) -> std::uint32_t {
    const auto pixbuf = image->get_pixbuf();
    const guint8* px = pixbuf->get_pixels();
    for (int y = 0; y < pixbuf->get_height(); ++y) {
      for (int x = 0; x < pixbuf->get_width(); ++x) {
        const guint8* p = px + y * pixbuf->get_rowstride() + x * 4;
        if (p[3] != 0) return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
      }
    }
    return 0;
  };
  const struct {
    Color color;
    int side;
    std::uint32_t want;
  } cases[] = {{Color(0xFFFF0000), 20, 0xFF0000}, {Color(0xFF00FF00), 20, 0x00FF00},
               {Color(0xFFFF0000), 20, 0xFF0000}, {Color(0xFFFF0000), 32, 0xFF0000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.side);
    Gtk::Image* image = ZQImageLoader::getImage("iconvSetting", c.color, ImageFormat::svg, c.side, c.side);
    ASSERT_TRUE(image->get_pixbuf());
    EXPECT_EQ(image->get_pixbuf()->get_width(), c.side);
    EXPECT_EQ(firstColour(image), c.want);
    delete image;
  }
}

// The selected side-bar pictures are drawn tinted in "primary": what should stay visible
// inside a filled shape must be cut out of it (transparent), not drawn in white, or the
// tint fills it in. The notes picture has three text lines inside its card.
TEST_F(ThemeCssBridgeTest, TintedNotesTabKeepsItsLines) {
  for (const ImageFormat format : {ImageFormat::png, ImageFormat::svg}) {
    const std::string path = ZQImages::getImgPath("tabNoteAct", format, false);
    SCOPED_TRACE(path);
    const auto picture = ZQImageLoader::render(path, 96, 96, Color(0xFF14B6F6));
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->get_width(), 96);
    const auto alphaAt = [&](double x24, double y24) {  // in the 24-unit drawing grid
      const int x = static_cast<int>(x24 * 4);
      const int y = static_cast<int>(y24 * 4);
      return picture->get_pixels()[y * picture->get_rowstride() + x * 4 + 3];
    };
    EXPECT_EQ(alphaAt(6, 10), 255) << "the card is filled";
    for (const double lineY : {8.0, 12.0, 16.0}) EXPECT_EQ(alphaAt(10, lineY), 0) << "line at " << lineY;
  }
}

}  // namespace
}  // namespace moravin
