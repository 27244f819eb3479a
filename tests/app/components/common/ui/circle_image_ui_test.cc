// The round avatar on a fake cloud: shown once loaded; a 404 or a body that is no picture
// gives the error state; a cached address sends no request; the cookie goes to the
// service's own host and never to another one.
#include <gtest/gtest.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <map>

#include "components/common/circle_image.h"
#include "components/common/network_image_loader.h"
#include "fakes/fake_cloud.h"
#include "support/main_loop.h"
#include "support/temp_home.h"

namespace moravin {
namespace {

std::string pngBytes() {
  auto pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, true, 8, 8, 8);
  pixbuf->fill(0xFF0000FFu);
  gchar* buffer = nullptr;
  gsize size = 0;
  pixbuf->save_to_buffer(buffer, size, "png");
  std::string out(buffer, size);
  g_free(buffer);
  return out;
}

class CircleImageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
    Gtk::Main::init_gtkmm_internals();
  }
  CircleImage::State show(const std::string& url, NetworkImageLoader& loader) {
    CircleImageOptions o;
    o.url = url;
    o.radius = 24;
    o.borderWidth = 2;
    o.headers = {{"cookie", "session=secret"}};
    o.loader = &loader;
    CircleImage image(o);
    EXPECT_TRUE(test::pumpUntil([&] { return image.state() != CircleImage::State::loading; }));
    return image.state();
  }
  std::filesystem::path cache_ = std::filesystem::temp_directory_path() /
                                 ("circle-image-" + std::to_string(::getpid()));
  void TearDown() override { std::filesystem::remove_all(cache_); }
};

TEST_F(CircleImageTest, LoadsFailsAndCaches) {
  test::FakeCloud cloud;
  test::ScopedServiceBase base(cloud.baseUrl());
  cloud.reply("GET", "avatar.png", test::FakeReply::text(pngBytes(), "image/png"));
  cloud.reply("GET", "page.html", test::FakeReply::text("<html>not a picture</html>", "text/html"));
  NetworkImageLoader loader(cache_);

  EXPECT_EQ(show(cloud.baseUrl() + "avatar.png", loader), CircleImage::State::loaded);
  EXPECT_EQ(cloud.requestsTo("avatar.png").size(), 1u);
  EXPECT_EQ(cloud.requestsTo("avatar.png")[0].header("cookie"), "session=secret");
  EXPECT_EQ(std::filesystem::status(cache_).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);

  EXPECT_EQ(show(cloud.baseUrl() + "avatar.png", loader), CircleImage::State::loaded);
  EXPECT_EQ(cloud.requestsTo("avatar.png").size(), 1u) << "a cached picture is not asked for again";

  EXPECT_EQ(show(cloud.baseUrl() + "missing.png", loader), CircleImage::State::failed);
  EXPECT_EQ(show(cloud.baseUrl() + "page.html", loader), CircleImage::State::failed);
  EXPECT_FALSE(std::filesystem::exists(loader.cachePath(cloud.baseUrl() + "page.html")));
}

TEST_F(CircleImageTest, KeepsTheDecodedPictureWhileTheAddressIsUnchanged) {
  test::FakeCloud cloud;
  test::ScopedServiceBase base(cloud.baseUrl());
  cloud.reply("GET", "avatar.png", test::FakeReply::text(pngBytes(), "image/png"));
  NetworkImageLoader loader(cache_);
  const std::string first = cloud.baseUrl() + "avatar.png?configts=7";
  EXPECT_EQ(show(first, loader), CircleImage::State::loaded);
  const std::map<std::string, std::string> cookie = {{"cookie", "session=secret"}};
  std::filesystem::remove(loader.cachePath(first, cookie));
  CircleImageOptions o;
  o.url = first;
  o.headers = cookie;
  o.loader = &loader;
  CircleImage again(o);
  EXPECT_EQ(again.state(), CircleImage::State::loaded) << "drawn at once, without the file";
  o.headers = {{"cookie", "session=other"}};
  CircleImage otherAccount(o);
  EXPECT_EQ(otherAccount.state(), CircleImage::State::loading) << "another account's cookie: fetched anew";
  EXPECT_TRUE(test::pumpUntil([&] { return otherAccount.state() != CircleImage::State::loading; }));

  EXPECT_EQ(show(cloud.baseUrl() + "avatar.png?configts=8", loader), CircleImage::State::loaded);
  EXPECT_EQ(cloud.requestsTo("avatar.png").size(), 3u) << "a newer timestamp is fetched again";

  o.url = "";
  CircleImage none(o);
  EXPECT_EQ(none.state(), CircleImage::State::failed) << "no address: the error picture, no request";
  EXPECT_EQ(cloud.requests().size(), 3u);
}

TEST_F(CircleImageTest, CookieNeverGoesToAnotherHost) {
  test::FakeCloud cloud, other;
  test::ScopedServiceBase base(cloud.baseUrl());
  other.reply("GET", "avatar.png", test::FakeReply::text(pngBytes(), "image/png"));
  NetworkImageLoader loader(cache_);
  EXPECT_EQ(show(other.baseUrl() + "avatar.png", loader), CircleImage::State::loaded);
  ASSERT_EQ(other.requestsTo("avatar.png").size(), 1u);
  EXPECT_FALSE(other.requestsTo("avatar.png")[0].header("cookie").has_value());
}

}  // namespace
}  // namespace moravin
