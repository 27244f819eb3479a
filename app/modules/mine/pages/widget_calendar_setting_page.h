// The month widget's style page ("/widgetcalendarset"). UI thread.
#pragma once

#include "modules/mine/pages/widget_setting_page.h"

namespace moravin {

class WidgetCalendarSettingPage final : public WidgetSettingPage {
 public:
  WidgetCalendarSettingPage() : WidgetSettingPage(EWidgetKind::month, "widgetCalendarSetting") {}
};

}  // namespace moravin
