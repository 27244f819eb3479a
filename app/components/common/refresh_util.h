// The pull-to-refresh defaults every refreshable list takes: the header pulled down to
// refresh and the footer pulled up to load more. The root passes its content through
// init() once at start; lists read the defaults through config(), whose texts are in the
// interface language of the moment. UI thread.
#pragma once

#include <string>

namespace moravin {

struct RefreshHeaderConfig {
  std::string indicatorColor = "primary";  // named colour of the circular indicator
  bool inFrontOfContent = true;
  double height = 80;
  double triggerDistance = 50;  // the pull that starts a refresh
  double offset = 0;
  unsigned completeDurationMs = 500;  // shown this long after completion
};

struct RefreshFooterConfig {
  double height = 50;
  bool alwaysShown = true;
  double spinnerRadius = 10;
  std::string loadingText;  // the translated "loading"; every other footer text is empty
  std::string loadingTextStyle = "textHint14";
  // Grey icons: idle, ready to load, failed.
  std::string idleIcon = "go-up-symbolic";
  std::string readyIcon = "view-refresh-symbolic";
  std::string failedIcon = "dialog-error-symbolic";
  bool iconLeftOfText = true;
  double iconTextSpacing = 15;
  unsigned completeDurationMs = 300;
};

struct RefreshConfig {
  RefreshHeaderConfig header;
  RefreshFooterConfig footer;
};

class RefreshUtil final {
 public:
  RefreshUtil() = delete;

  // The application's content under the defaults: nothing in it changes, every list
  // inside reads config().
  template <class Content>
  static Content& init(Content& content) {
    return content;
  }
  // The defaults a list takes, the footer's text translated now.
  [[nodiscard]] static RefreshConfig config();
};

}  // namespace moravin
