/*
 * Chooses a caption button's background and icon colours from fixed tables. captionButtonLook
 * calls pick twice, for the background and for the icon, and state then takes the entry for the
 * pointer's state from each scheme. Both calls get the same flags, so the two colours belong to
 * one state.
 */
#include "components/common/window_caption_colors.h"

namespace moravin {

namespace {

constexpr CaptionRgba black(double a) { return {0, 0, 0, a}; }
constexpr CaptionRgba white(double a) { return {1, 1, 1, a}; }
constexpr CaptionRgba kTransparent{0, 0, 0, 0};
// 0xFFC42B1C, the close button's red.
constexpr CaptionRgba closeRed(double a) { return {0xC4 / 255.0, 0x2B / 255.0, 0x1C / 255.0, a}; }

struct Scheme {
  CaptionRgba normal, hovered, pressed;
};

// The schemes are static, so the returned reference stays valid after the call. The close button
// has one background scheme for both brightnesses and shares the dark icon scheme; only its light
// icon needs a scheme of its own.
const Scheme& pick(bool close, Brightness b, bool icon) {
  static const Scheme lightBg{kTransparent, black(0.0373), black(0.0241)};
  static const Scheme lightIcon{black(0.8956), black(0.8956), black(0.6063)};
  static const Scheme darkBg{kTransparent, white(0.0605), white(0.0419)};
  static const Scheme darkIcon{white(1), white(1), white(0.786)};
  static const Scheme closeBg{kTransparent, closeRed(1), closeRed(0.9)};
  // At rest this matches lightIcon, so a light close button looks like its neighbours; hovering
  // turns the icon white against the red.
  static const Scheme closeLightIcon{black(0.8956), white(1), white(0.7)};
  if (close) {
    if (!icon) return closeBg;
    return b == Brightness::dark ? darkIcon : closeLightIcon;
  }
  if (b == Brightness::dark) return icon ? darkIcon : darkBg;
  return icon ? lightIcon : lightBg;
}

CaptionRgba state(const Scheme& s, bool hovered, bool pressed) {
  if (pressed) return s.pressed;
  if (hovered) return s.hovered;
  return s.normal;
}

}  // namespace

CaptionButtonLook captionButtonLook(CaptionButtonKind kind, Brightness brightness, bool hovered, bool pressed) {
  const bool close = kind == CaptionButtonKind::close;
  return {state(pick(close, brightness, false), hovered, pressed), state(pick(close, brightness, true), hovered, pressed)};
}

const char* captionIconName(CaptionButtonKind kind) {
  switch (kind) {
    case CaptionButtonKind::minimize:
      return "images/ic_chrome_minimize.png";
    case CaptionButtonKind::maximize:
      return "images/ic_chrome_maximize.png";
    case CaptionButtonKind::unmaximize:
      return "images/ic_chrome_unmaximize.png";
    case CaptionButtonKind::close:
      return "images/ic_chrome_close.png";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return "";
}

}  // namespace moravin
