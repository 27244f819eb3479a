// A box floating over the window at a place computed from a widget below it (the drop-down
// lists and the pickers' flyouts): a dialog-host layer whose transparent rest closes it on
// a click, as Escape does, reporting nothing. The box fades in. UI thread.
#pragma once

#include <functional>

#include "framework/ui/dialog_host.h"

namespace Gtk {
class Widget;
}

namespace moravin {

class FlyoutLayer final {
 public:
  FlyoutLayer() = delete;
  struct Box {
    int left = 0;
    int top = 0;
    int width = -1;   // -1: the content's own width
    int height = -1;  // -1: the content's own height
  };
  // Where the box goes, given the anchor's top-left corner in the layer's coordinates and
  // the layer's size (known once the layer has its size).
  using Place = std::function<Box(int anchorX, int anchorY, int layerWidth, int layerHeight)>;

  // Opens `content` (managed) placed by `place` relative to `anchor`. `onDismissed` runs
  // when a click outside or Escape closes it; `onClosed` whenever it closes.
  static DialogHost::Id open(Gtk::Widget& anchor, Gtk::Widget* content, Place place,
                             std::function<void()> onDismissed = nullptr, DialogHost::OnClosed onClosed = nullptr,
                             const char* tag = "flyout");
};

}  // namespace moravin
