// Opens the WeChat reminder page for every caller (notification and other settings, the
// reminder editor): a card of the common width and 430 (scaled) high over a barrier of
// black at alpha 32, with a new ShotController that lives as long as the card. UI thread.
#pragma once

#include "framework/ui/dialog_host.h"
#include "modules/home/pages/editor_event_page.h"

namespace moravin {

class WechatNotifyOpener final {
 public:
  WechatNotifyOpener() = delete;
  static constexpr double kHeight = 430;
  static constexpr unsigned kBarrierArgb = 0x20000000;

  static DialogHost::Id open();
  // What the editors open through their EditorDialogs hook.
  [[nodiscard]] static EditorDialogs& editorDialogs();
};

}  // namespace moravin
