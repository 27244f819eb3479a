/*
 * Copies one widget's stored style into members, lets taps change them and writes them back
 * through the setters of the same kind. The switches in the constructor and in save() have to stay
 * in step, or a colour read from one widget would be stored in another. The theme's "scaffoldBg"
 * and "textPowerful" act as markers: save() turns a colour equal to its marker into none.
 */
#include "modules/mine/models/widget_style_editor.h"

#include "res/theme/zq_colors.h"

namespace moravin {

std::vector<WidgetSwatch> WidgetStyleEditor::swatches() {
  // Alpha is fixed at full; the opacity is a separate value that no swatch changes.
  const auto rgb = [](int r, int g, int b) { return Color::fromARGB(0xFF, r, g, b); };
  return {
      {ZQColors::getColor("scaffoldBg"), ZQColors::getColor("textPowerful")},
      {rgb(251, 251, 251), rgb(60, 60, 60)},
      {rgb(18, 18, 18), rgb(200, 200, 200)},
      {rgb(253, 183, 183), rgb(94, 47, 47)},
      {rgb(253, 208, 176), rgb(100, 78, 67)},
      {rgb(252, 220, 172), rgb(67, 58, 44)},
      {rgb(255, 209, 234), rgb(103, 83, 87)},
      {rgb(255, 206, 202), rgb(91, 72, 70)},
      {rgb(191, 240, 187), rgb(60, 71, 59)},
      {rgb(155, 231, 193), rgb(37, 61, 51)},
      {rgb(181, 215, 255), rgb(36, 46, 58)},
      {rgb(212, 195, 255), rgb(61, 49, 91)},
      {rgb(239, 181, 255), rgb(65, 37, 73)},
  };
}

WidgetStyleEditor::WidgetStyleEditor(EWidgetKind kind, CalendarConfigService& config) : kind_(kind), config_(config) {
  switch (kind_) {
    case EWidgetKind::month:
      bgColor_ = config_.widgetCalendarBgColor();
      textColor_ = config_.widgetCalendarTextColor();
      primaryColor_ = config_.widgetCalendarPrimaryColor();
      opacity_ = config_.widgetCalendarBgOpacity();
      break;
    case EWidgetKind::week:
      bgColor_ = config_.widgetWeekBgColor();
      textColor_ = config_.widgetWeekTextColor();
      primaryColor_ = config_.widgetWeekPrimaryColor();
      opacity_ = config_.widgetWeekBgOpacity();
      break;
    // primaryColor_ stays none for this kind, and tap() and save() skip it as well.
    case EWidgetKind::today:
      bgColor_ = config_.widgetTodayBgColor();
      textColor_ = config_.widgetTodayTextColor();
      opacity_ = config_.widgetTodayBgOpacity();
      break;
  }
}

bool WidgetStyleEditor::isDefault(const WidgetSwatch& swatch) {
  // The theme is read at each call, so a swatch made under another theme may no longer count as
  // the default.
  return swatch.background == ZQColors::getColor("scaffoldBg");
}

bool WidgetStyleEditor::isRinged(const WidgetSwatch& swatch) const {
  return !isDefault(swatch) && swatch.background == bgColor_;
}

void WidgetStyleEditor::tap(const WidgetSwatch& swatch) {
  bgColor_ = swatch.background;
  textColor_ = swatch.text;
  // For example, the (18, 18, 18) swatch sets both text and primary to (200, 200, 200).
  if (kind_ != EWidgetKind::today) primaryColor_ = isDefault(swatch) ? ZQColors::getColor("primary") : swatch.text;
}

void WidgetStyleEditor::save() {
  // Background and text are tested separately, so one can be stored as none while the other keeps
  // a fixed colour.
  const std::optional<Color> background =
      bgColor_ == ZQColors::getColor("scaffoldBg") ? std::nullopt : std::optional<Color>(bgColor_);
  const std::optional<Color> text =
      textColor_ == ZQColors::getColor("textPowerful") ? std::nullopt : std::optional<Color>(textColor_);
  switch (kind_) {
    case EWidgetKind::month:
      config_.widgetCalendarBgColor(background);
      config_.widgetCalendarTextColor(text);
      config_.widgetCalendarPrimaryColor(primaryColor_);
      config_.widgetCalendarBgOpacity(opacity_);
      break;
    case EWidgetKind::week:
      config_.widgetWeekBgColor(background);
      config_.widgetWeekTextColor(text);
      config_.widgetWeekPrimaryColor(primaryColor_);
      config_.widgetWeekBgOpacity(opacity_);
      break;
    case EWidgetKind::today:
      config_.widgetTodayBgColor(background);
      config_.widgetTodayTextColor(text);
      config_.widgetTodayBgOpacity(opacity_);
      break;
  }
}

}  // namespace moravin
