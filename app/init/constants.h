// Process-wide sizes fixed at start-up: the desktop scale factor, whether the desktop
// composites, and the layout constants derived from the scale. UI thread.
#pragma once

#include <cmath>

namespace moravin {

// The desktop's display scale, read once at start-up (1.0 when unknown). Every window
// size, dialog size, spacing and the text scale are multiplied by it.
inline double scaleFactor = 1.0;
// Whether the desktop composites windows; true draws our own window frame.
inline bool compositingEnabled = false;
// Top inset of the window's view (the sync banner is placed below it).
inline double statusBarHeight = 0;

// A length given in units as whole pixels at scaleFactor: rounded to the nearest (halves
// away from zero), or cut toward zero (the two ways the views have always sized with).
[[nodiscard]] inline int scaledPx(double units) { return static_cast<int>(std::lround(units * scaleFactor)); }
[[nodiscard]] inline int scaledPxTruncated(double units) { return static_cast<int>(units * scaleFactor); }

class Constants final {
 public:
  Constants() = delete;
  static constexpr double kDialogBase = 380;

  // Before the first initializeConstants() these follow scaleFactor already, so a page
  // built before the first frame gets the same sizes as one built after it.
  [[nodiscard]] static double commonDialogWidth() {
    return initialized_ ? commonDialogWidth_ : kDialogBase * scaleFactor;
  }
  [[nodiscard]] static double commonDialogHeight() {
    return initialized_ ? commonDialogHeight_ : kDialogBase * scaleFactor;
  }
  [[nodiscard]] static double textScaler() { return initialized_ ? textScaler_ : scaleFactor; }

  // Recomputes everything from scaleFactor (after the first frame of the root and of
  // the main page); `topInset` is the view's top inset.
  static void initializeConstants(double topInset = 0);

 private:
  static inline double commonDialogWidth_ = kDialogBase;
  static inline double commonDialogHeight_ = kDialogBase;
  static inline double textScaler_ = 1.0;
  static inline bool initialized_ = false;
};

}  // namespace moravin
