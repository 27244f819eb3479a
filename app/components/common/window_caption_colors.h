// Colours of the caption buttons (minimise, maximise, restore, close) for each
// brightness and pointer state. Pure data; no GTK.
#pragma once

#include <cstdint>

#include "res/theme/system_ui_overlay_style.h"  // Brightness

namespace moravin {

enum class CaptionButtonKind { minimize, maximize, unmaximize, close };

struct CaptionRgba {
  double r, g, b, a;
  bool operator==(const CaptionRgba&) const = default;
};

struct CaptionButtonLook {
  CaptionRgba background;
  CaptionRgba icon;
};

// Pressed wins over hovered; neither gives the normal colours (transparent background).
[[nodiscard]] CaptionButtonLook captionButtonLook(CaptionButtonKind kind, Brightness brightness, bool hovered,
                                                  bool pressed);

// The asset name of the kind's icon.
[[nodiscard]] const char* captionIconName(CaptionButtonKind kind);

}  // namespace moravin
