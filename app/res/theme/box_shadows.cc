/*
 * Builds single-shadow lists, with the colour taken from the theme, fixed or given by the caller.
 */
#include "res/theme/box_shadows.h"

#include "res/theme/theme_service.h"
#include "res/theme/zq_colors.h"

namespace moravin {

std::vector<BoxShadow> BoxShadows::normalBoxShadow(const ThemeState& theme) {
  // The numbers are offset (0, 4), blur 10 and spread 0.
  return {BoxShadow{ZQColors::resolve("normalShadow", theme.dark, theme.themeColor), 0, 4, 10, 0}};
}

std::vector<BoxShadow> BoxShadows::normalBoxShadow() { return normalBoxShadow(ThemeService::getInstance().state()); }

// The colour is constant, so this shadow ignores the theme.
std::vector<BoxShadow> BoxShadows::whiteBoxShadow() { return {BoxShadow{Color(0x10001132), 0, 4, 10, 0}}; }

std::vector<BoxShadow> BoxShadows::getNormalShadow(Color color, double offsetX, double offsetY, double blurRadius) {
  return {BoxShadow{color, offsetX, offsetY, blurRadius, 0}};
}

}  // namespace moravin
