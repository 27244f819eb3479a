/*
 * Picture keys are turned into relative asset paths, and those paths are then resolved against an
 * asset root. The second test joins both steps over the whole table and looks at the real files in
 * the source tree. The root is static, so each test that sets one finishes by passing an empty
 * path, which restores the default.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "res/theme/zq_images.h"
#include "support/build_dirs.h"

namespace moravin {
namespace {

TEST(ZQImages, Paths) {
  EXPECT_EQ(ZQImages::getImgPath("tabHome", ImageFormat::png, false), "assets/images/tab_home.png");
  EXPECT_EQ(ZQImages::getImgPath("tabHome", ImageFormat::svg, false), "assets/images/tab_home.svg");
  // File names come from the table and cannot be derived from the key: Cd becomes countdown here,
  // and iconvSubAccount below has no underscore inside subaccount.
  EXPECT_EQ(ZQImages::getImgPath("loadingEmptyCd", ImageFormat::jpg, false), "assets/images/loading_empty_countdown.jpg");
  EXPECT_EQ(ZQImages::getImgPath("iconvSubAccount", ImageFormat::webp, false), "assets/images/iconv_subaccount.webp");
  EXPECT_EQ(ZQImages::getImgPath("noSuchImage", ImageFormat::png, false), "");
  EXPECT_EQ(ZQImages::extension(ImageFormat::gif), "gif");
  // Every key has one picture, so dark mode changes no path.
  for (const ZQImages::Entry& e : ZQImages::entries()) {
    EXPECT_EQ(ZQImages::getImgPath(e.key, ImageFormat::png, true), ZQImages::getImgPath(e.key, ImageFormat::png, false));
  }
}

TEST(ZQImages, EveryKeyHasItsPicturesInTheAssets) {
  ASSERT_EQ(ZQImages::entries().size(), 85u);
  std::set<std::string_view> keys;
  const std::filesystem::path source = moravin::test::sourceDir();
  ZQImages::setAssetRoot(source);
  for (const ZQImages::Entry& e : ZQImages::entries()) {
    // insert() reports false in second when the key is already in the set.
    EXPECT_TRUE(keys.insert(e.key).second) << "duplicate " << e.key;
    // Each key needs both of these formats on disk; jpg, webp and gif paths can be built but are
    // not looked for.
    for (const ImageFormat format : {ImageFormat::svg, ImageFormat::png}) {
      const std::filesystem::path file = ZQImages::resolve(ZQImages::getImgPath(e.key, format, false));
      EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file;
    }
    // Our own drawings: every SVG declares its size and carries no embedded raster.
    std::ifstream in(ZQImages::resolve(ZQImages::getImgPath(e.key, ImageFormat::svg, false)));
    // The extra parentheses around the first iterator keep this a variable; without them it would
    // declare a function.
    const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(svg.find("viewBox"), std::string::npos) << e.key;
    EXPECT_EQ(svg.find("<image"), std::string::npos) << e.key;
  }
  ZQImages::setAssetRoot({});
}

TEST(ZQImages, ResolveStaysInsideTheBundle) {
  ZQImages::setAssetRoot("/opt/moravin/data");
  EXPECT_EQ(ZQImages::resolve("assets/images/a.png"), std::filesystem::path("/opt/moravin/data/assets/images/a.png"));
  EXPECT_EQ(ZQImages::resolve("../etc/passwd"), std::filesystem::path());
  // The path starts inside the bundle, but its two parent steps lead out of it, so the prefix
  // alone does not decide. A refused path comes back empty.
  EXPECT_EQ(ZQImages::resolve("assets/../../x"), std::filesystem::path());
  EXPECT_EQ(ZQImages::resolve("/etc/passwd"), std::filesystem::path());
  EXPECT_EQ(ZQImages::resolve(""), std::filesystem::path());
  ZQImages::setAssetRoot({});
  EXPECT_EQ(ZQImages::assetRoot().filename(), "data");
}

}  // namespace
}  // namespace moravin
