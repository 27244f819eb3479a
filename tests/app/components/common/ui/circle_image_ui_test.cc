// The round avatar on a fake cloud: shown once loaded; a 404 or a body that is no picture
// gives the error state; a cached address sends no request unless its file is past the
// age limit, and a full cache drops its oldest file; a body without a length stops at the
// size cap; the cookie goes to the service's own host and never to another one; shadows
// fall beyond the picture's box.
#include <gtest/gtest.h>
#include <gtkmm/main.h>
#include <gtkmm/offscreenwindow.h>
#include <gtkmm/window.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "components/common/circle_image.h"
#include "components/common/network_image_loader.h"
#include "fakes/fake_cloud.h"
#include "support/main_loop.h"
#include "support/temp_home.h"

namespace moravin {
namespace {

// Loads pictures through a NetworkImageLoader from a fake cloud and checks the state the view ends
// in, the requests that arrived and the files in the cache folder. The replies carry a small valid
// picture that pngBytes() encodes in memory. The service base is set before a load starts, because
// it decides which host counts as the service's own and may get the cookie. The loader keeps
// pictures both in memory and on disk, so some tests empty one of the two to see what the other
// does.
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

// Gives each test an empty cache folder. The process id in its name keeps test programs running at
// the same time apart, and TearDown removes the folder so that the next test in this process finds
// no files.
class CircleImageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
    Gtk::Main::init_gtkmm_internals();
  }
  // Runs one view from its creation to the end of its load and returns the final state. The view
  // is gone afterwards and only the loader's caches remain, so a second call with the same address
  // tests the loader. If the load does not end in time, a failure is recorded and loading is
  // returned.
  CircleImage::State show(const std::string& url, NetworkImageLoader& loader) {
    CircleImageOptions o;
    o.url = url;
    o.radius = 24;
    o.borderWidth = 2;
    o.headers = {{"cookie", "session=secret"}};
    // The options hold a plain pointer, so the loader must outlive the view.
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
  // Mode 0700: pictures fetched with an account's cookie can be read by the owner of the folder
  // and not by other users.
  EXPECT_EQ(std::filesystem::status(cache_).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);

  EXPECT_EQ(show(cloud.baseUrl() + "avatar.png", loader), CircleImage::State::loaded);
  EXPECT_EQ(cloud.requestsTo("avatar.png").size(), 1u) << "a cached picture is not asked for again";

  // No reply is set up for this name, so the cloud answers 404. The page below does arrive, but
  // cannot be decoded as a picture.
  EXPECT_EQ(show(cloud.baseUrl() + "missing.png", loader), CircleImage::State::failed);
  EXPECT_EQ(show(cloud.baseUrl() + "page.html", loader), CircleImage::State::failed);
  // A body that is no picture must not be stored, or later loads would find it in the cache. The
  // path needs the same cookie that show() sends, because the cookie is part of what names the
  // file.
  EXPECT_FALSE(std::filesystem::exists(loader.cachePath(cloud.baseUrl() + "page.html", {{"cookie", "session=secret"}})));
}

// A view rebuilt while its picture is still on the way asks for it again: that load joins
// the one under way instead of sending a second request, and every caller hears the answer.
TEST_F(CircleImageTest, LoadsOfOnePictureUnderWayShareOneRequest) {
  test::FakeCloud cloud;
  test::ScopedServiceBase base(cloud.baseUrl());
  cloud.reply("GET", "avatar.png", test::FakeReply::text(pngBytes(), "image/png"));
  NetworkImageLoader loader(cache_);
  const std::map<std::string, std::string> ann = {{"cookie", "session=ann"}};
  const std::map<std::string, std::string> bob = {{"cookie", "session=bob"}};
  struct Case {
    const char* name;
    std::string url;
    bool picture;
  };
  for (const Case& c : {Case{"picture", cloud.baseUrl() + "avatar.png", true},
                        Case{"missing", cloud.baseUrl() + "missing.png", false}}) {
    SCOPED_TRACE(c.name);
    std::vector<Glib::RefPtr<Gdk::Pixbuf>> answers;
    int answered = 0;
    const auto hear = [&](Glib::RefPtr<Gdk::Pixbuf> picture) {
      answers.push_back(std::move(picture));
      ++answered;
    };
    // The main loop does not run between these three calls, so no answer can be delivered before
    // the last load has been asked for.
    loader.load(c.url, ann, hear);
    loader.load(c.url, ann, hear);
    loader.load(c.url, bob, hear);  // another account: a request of its own
    // The callback writes to variables of this loop turn, so all three answers must be in before
    // the turn ends.
    ASSERT_TRUE(test::pumpUntil([&] { return answered == 3; }));
    const std::string path = c.picture ? "avatar.png" : "missing.png";
    // Three loads make two requests: the two with the same cookie share one, and the other cookie
    // has its own. The missing picture gives the same count, so a failure is shared in the same
    // way and reaches each caller as a null picture.
    EXPECT_EQ(cloud.requestsTo(path).size(), 2u);
    for (const auto& answer : answers) EXPECT_EQ(static_cast<bool>(answer), c.picture);
    // Leaves time for a callback that wrongly comes twice to be counted.
    test::pumpFor(std::chrono::milliseconds{200});
    EXPECT_EQ(answered, 3) << "each caller hears once";
  }
  // Once answered, the next load is a load of its own (from the disk here).
  bool again = false;
  loader.load(cloud.baseUrl() + "avatar.png", ann, [&](Glib::RefPtr<Gdk::Pixbuf> picture) { again = bool(picture); });
  ASSERT_TRUE(test::pumpUntil([&] { return again; }));
  EXPECT_EQ(cloud.requestsTo("avatar.png").size(), 2u);
}

TEST_F(CircleImageTest, KeepsTheDecodedPictureWhileTheAddressIsUnchanged) {
  test::FakeCloud cloud;
  test::ScopedServiceBase base(cloud.baseUrl());
  cloud.reply("GET", "avatar.png", test::FakeReply::text(pngBytes(), "image/png"));
  NetworkImageLoader loader(cache_);
  const std::string first = cloud.baseUrl() + "avatar.png?configts=7";
  EXPECT_EQ(show(first, loader), CircleImage::State::loaded);
  const std::map<std::string, std::string> cookie = {{"cookie", "session=secret"}};
  // With the file gone, only the decoded picture in memory can serve the next view. Its state is
  // read right after construction, without running the main loop, so a load from disk or network
  // could not pass.
  std::filesystem::remove(loader.cachePath(first, cookie));
  CircleImageOptions o;
  o.url = first;
  o.headers = cookie;
  o.loader = &loader;
  CircleImage again(o);
  EXPECT_EQ(again.state(), CircleImage::State::loaded) << "drawn at once, without the file";
  // The address stays the same and only the cookie changes, so this fails if pictures in memory
  // are looked up by address alone.
  o.headers = {{"cookie", "session=other"}};
  CircleImage otherAccount(o);
  EXPECT_EQ(otherAccount.state(), CircleImage::State::loading) << "another account's cookie: fetched anew";
  EXPECT_TRUE(test::pumpUntil([&] { return otherAccount.state() != CircleImage::State::loading; }));

  EXPECT_EQ(show(cloud.baseUrl() + "avatar.png?configts=8", loader), CircleImage::State::loaded);
  // The count goes up with the first load, with the other account and with the new timestamp: 3.
  // The view named again adds none. The query is not part of the name that requests are counted
  // by.
  EXPECT_EQ(cloud.requestsTo("avatar.png").size(), 3u) << "a newer timestamp is fetched again";

  o.url = "";
  CircleImage none(o);
  EXPECT_EQ(none.state(), CircleImage::State::failed) << "no address: the error picture, no request";
  EXPECT_EQ(cloud.requests().size(), 3u);
}

// The base names cloud as the service's own host, while the picture lies on other. show() passes
// the cookie in its options as usual, and the picture must still load: the cookie is left out, the
// request is not refused.
TEST_F(CircleImageTest, CookieNeverGoesToAnotherHost) {
  test::FakeCloud cloud, other;
  test::ScopedServiceBase base(cloud.baseUrl());
  other.reply("GET", "avatar.png", test::FakeReply::text(pngBytes(), "image/png"));
  NetworkImageLoader loader(cache_);
  EXPECT_EQ(show(other.baseUrl() + "avatar.png", loader), CircleImage::State::loaded);
  ASSERT_EQ(other.requestsTo("avatar.png").size(), 1u);
  EXPECT_FALSE(other.requestsTo("avatar.png")[0].header("cookie").has_value());
}

TEST_F(CircleImageTest, CacheKeepsToItsAgeAndSize) {
  test::FakeCloud cloud;
  test::ScopedServiceBase base(cloud.baseUrl());
  for (const char* name : {"a.png", "b.png", "c.png"}) cloud.reply("GET", name, test::FakeReply::text(pngBytes(), "image/png"));
  const auto oneFile = pngBytes().size();
  // Room for exactly two of these equally large files, so the third one stored goes past the
  // limit.
  NetworkImageLoader loader(cache_, {2 * oneFile, std::chrono::hours(24)});
  const std::string a = cloud.baseUrl() + "a.png";
  const std::string b = cloud.baseUrl() + "b.png";
  const std::string c = cloud.baseUrl() + "c.png";

  // show() sends the cookie, and our host's pictures are cached per cookie.
  const std::map<std::string, std::string> cookie = {{"cookie", "session=secret"}};
  auto fileOf = [&](const std::string& url) { return loader.cachePath(url, cookie); };

  ASSERT_EQ(show(a, loader), CircleImage::State::loaded);
  // Ages are made by moving a file's write time back from this one moment, so the test does not
  // have to wait.
  const auto now = std::filesystem::file_time_type::clock::now();
  std::filesystem::last_write_time(fileOf(a), now - std::chrono::hours(23));
  loader.forgetMemory();  // as after a restart: only the disk holds the picture
  EXPECT_EQ(show(a, loader), CircleImage::State::loaded);
  EXPECT_EQ(cloud.requestsTo("a.png").size(), 1u) << "a file within the age limit is used";
  // At 25 hours the file is past the limit of 24, where 23 was within it. The memory is emptied
  // again below, or the picture would be served from there and the file's age would not matter.
  std::filesystem::last_write_time(fileOf(a), now - std::chrono::hours(25));
  loader.forgetMemory();
  EXPECT_EQ(show(a, loader), CircleImage::State::loaded);
  EXPECT_EQ(cloud.requestsTo("a.png").size(), 2u) << "a file past the age limit is fetched again";

  // The second fetch gave this file a new write time, so it is set back again. When c is stored, a
  // is 2 hours old and b is 1 hour old; one file has to go, and a is the oldest.
  std::filesystem::last_write_time(fileOf(a), now - std::chrono::hours(2));
  ASSERT_EQ(show(b, loader), CircleImage::State::loaded);
  std::filesystem::last_write_time(fileOf(b), now - std::chrono::hours(1));
  ASSERT_EQ(show(c, loader), CircleImage::State::loaded);
  EXPECT_FALSE(std::filesystem::exists(fileOf(a))) << "the oldest file goes when the folder is full";
  EXPECT_TRUE(std::filesystem::exists(fileOf(b)));
  EXPECT_TRUE(std::filesystem::exists(fileOf(c)));
}

TEST_F(CircleImageTest, BodyWithoutLengthStopsAtTheCap) {
  test::FakeCloud cloud;
  test::ScopedServiceBase base(cloud.baseUrl());
  // A chunked reply has no Content-Length, so the loader cannot refuse it by its announced size
  // and has to count the bytes as they arrive.
  const std::vector<std::pair<std::string, std::string>> chunked = {{"Transfer-Encoding", "chunked"}};
  test::FakeReply small = test::FakeReply::text(pngBytes(), "image/png");
  // The small picture is sent in the same way, which shows that a missing length alone is no
  // reason to fail.
  small.headers = chunked;
  // An uncompressed 1400 x 1400 picture, 5.9 MB: it would decode, but passes the cap.
  test::FakeReply huge = test::FakeReply::text("P6\n1400 1400\n255\n" + std::string(1400 * 1400 * 3, '\x7f'),
                                               "image/x-portable-pixmap");
  huge.headers = chunked;
  cloud.reply("GET", "small.png", small);
  cloud.reply("GET", "huge.png", huge);
  NetworkImageLoader loader(cache_);
  EXPECT_EQ(show(cloud.baseUrl() + "small.png", loader), CircleImage::State::loaded);
  EXPECT_EQ(show(cloud.baseUrl() + "huge.png", loader), CircleImage::State::failed);
  // The part that was received before the cap must not be left under the cache path.
  EXPECT_FALSE(std::filesystem::exists(loader.cachePath(cloud.baseUrl() + "huge.png", {{"cookie", "session=secret"}})));
}

TEST_F(CircleImageTest, ShadowsFallBeyondTheLoadedPicture) {
  test::FakeCloud cloud;
  test::ScopedServiceBase base(cloud.baseUrl());
  cloud.reply("GET", "avatar.png", test::FakeReply::text(pngBytes(), "image/png"));
  NetworkImageLoader loader(cache_);
  // The alpha just below the 40 px picture, drawn with a 30 px margin around it.
  auto alphaBelow = [&](std::vector<BoxShadow> shadows) {
    CircleImageOptions o;
    o.url = cloud.baseUrl() + "avatar.png";
    o.radius = 20;
    o.loader = &loader;
    o.shadows = std::move(shadows);
    // Gives the view a real size and lets it load without a window on the screen.
    Gtk::OffscreenWindow window;
    auto* image = Gtk::make_managed<CircleImage>(o);
    window.add(*image);
    window.show_all();
    EXPECT_TRUE(test::pumpUntil([&] { return image->state() == CircleImage::State::loaded; }));
    test::pumpPending();
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 100, 100);
    auto cr = Cairo::Context::create(surface);
    // Moves the 40 px view to (30, 30) on the 100 px surface, so what it paints outside its own
    // box still lands on the surface.
    cr->translate(30, 30);
    gtk_widget_draw(GTK_WIDGET(image->gobj()), cr->cobj());
    surface->flush();
    // Row 30 + 40 + 4 = 74 is 4 px below the picture, and column 30 + 20 = 50 is its middle. A
    // pixel takes four bytes, and on a little-endian machine the alpha is the last of them, hence
    // the + 3.
    return static_cast<int>(surface->get_data()[(30 + 40 + 4) * surface->get_stride() + (30 + 20) * 4 + 3]);
  };
  // Zero without shadows shows that the picture and its border do not reach this pixel, so the
  // alpha found below can only come from the shadow.
  EXPECT_EQ(alphaBelow({}), 0);
  EXPECT_GT(alphaBelow(BoxShadows::getNormalShadow(Color(0xFF000000u))), 0) << "the shadow shows under the picture";
}

}  // namespace
}  // namespace moravin
