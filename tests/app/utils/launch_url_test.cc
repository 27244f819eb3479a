#include "utils/launch_url.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace moravin {
namespace {

struct Url {
  const char* url;
  bool launchable;
};

// An http or https scheme, in capitals or not, is not enough: an empty host, a space or a newline
// also rules an address out.
const Url kUrls[] = {
    {"https://example.com/phonedownload?os=linux", true},
    {"http://example.com", true},
    {"HTTPS://EXAMPLE.COM/a", true},
    {"", false},
    {"example.com", false},
    {"file:///etc/passwd", false},
    {"javascript:alert(1)", false},
    {"mailto:a@b.c", false},
    {"ftp://example.com/x", false},
    {"https://", false},
    {"https:///path-only", false},
    {"https://exa mple.com", false},
    {"https://example.com/\n--arg", false},
    {"-https://example.com", false},
};

TEST(LaunchUrl, OnlyHttpAndHttpsReachTheOpener) {
  for (const Url& u : kUrls) {
    SCOPED_TRACE(u.url);
    std::vector<std::string> opened;
    std::vector<std::string> toasts;
    const bool ok = launchURL(
        u.url, [&](const std::string& m) { toasts.push_back(m); },
        [&](const std::string& uri, std::string&) {
          opened.push_back(uri);
          return true;
        });
    EXPECT_EQ(isLaunchableUrl(u.url), u.launchable);
    EXPECT_EQ(ok, u.launchable);
    EXPECT_EQ(opened.size(), u.launchable ? 1u : 0u);
    if (!u.launchable) {
      ASSERT_EQ(toasts.size(), 1u);
      EXPECT_EQ(toasts[0], u.url) << "the caller words the toast in the interface's language";
    }
  }
}

// This address passes the check and fails only in the opener; the toast still carries the address,
// not the opener's error text.
TEST(LaunchUrl, OpenerFailureShowsTheToast) {
  std::string toast;
  const bool ok = launchURL(
      "https://example.com", [&](const std::string& m) { toast = m; },
      [](const std::string&, std::string& error) {
        error = "no browser";
        return false;
      });
  EXPECT_FALSE(ok);
  EXPECT_EQ(toast, "https://example.com");
}

}  // namespace
}  // namespace moravin
