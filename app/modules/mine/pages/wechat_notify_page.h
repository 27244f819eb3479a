// The WeChat reminder page: how to follow the service's WeChat account, and the QR code to
// scan (the day's address, asked for with the account cookie) inside a ShotView of the
// caller's ShotController. Rebuilt on a theme or language switch. UI thread.
#pragma once

#include <gtkmm/box.h>

#include <functional>

#include "components/common/shot_controller.h"
#include "framework/lifetime.h"
#include "framework/ui/widget_disposer.h"
#include "utils/date_util/clock.h"

namespace moravin {

class NetworkImageLoader;
class WechatQrImage;

class WechatNotifyPage final : public Gtk::Box {
 public:
  static constexpr double kQrSide = 150;

  struct Options {
    std::function<void()> close;         // closes the card; empty: nothing
    const Clock* clock = nullptr;        // default: the system clock
    NetworkImageLoader* loader = nullptr;  // default: the application's
  };
  // `shot` outlives the page.
  WechatNotifyPage(ShotController& shot, Options options);

  [[nodiscard]] WechatQrImage* qrImage() const { return qr_; }

 private:
  void rebuild();

  ShotController& shot_;
  Options options_;
  WechatQrImage* qr_ = nullptr;
  WidgetDisposer disposer_{*this};
  Lifetime lifetime_;
};

}  // namespace moravin
