// The avatar row of the account tab: its title (one line, shrinking, then cut), the
// account's round picture and an arrow; the whole row is one button. The picture is
// requested with the account cookie, which the image loader sends only to the service's
// own hosts; an empty address or a failed load shows the default picture. UI thread.
#pragma once

#include <functional>
#include <string>

#include "components/setting/setting_button_bar.h"

namespace moravin {

class CircleImage;

class SettingAvatarClickBar final : public SettingButtonBar {
 public:
  struct Options {
    std::string title;
    std::string imageUrl;  // empty: the default picture
    std::string cookie;    // the request's "cookie" header
    std::function<void()> onTap;
    SettingShape shape = SettingShape::square;
  };
  explicit SettingAvatarClickBar(Options options);
  [[nodiscard]] CircleImage& avatar() { return *avatar_; }

 private:
  SettingAvatarClickBar(Options options, CircleImage* avatar);

  CircleImage* avatar_ = nullptr;
};

}  // namespace moravin
