/*
 * Freezes dialog and text sizes from the current scaleFactor; at 1.25 a dialog measures 475.
 */
#include "init/constants.h"

namespace moravin {

void Constants::initializeConstants(double topInset) {
  commonDialogWidth_ = kDialogBase * scaleFactor;
  commonDialogHeight_ = kDialogBase * scaleFactor;
  textScaler_ = scaleFactor;
  statusBarHeight = topInset;
  initialized_ = true;
}

}  // namespace moravin
