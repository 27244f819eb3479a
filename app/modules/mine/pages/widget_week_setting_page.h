// The week widget's style page ("/widgetweekset"). UI thread.
#pragma once

#include "modules/mine/pages/widget_setting_page.h"

namespace moravin {

class WidgetWeekSettingPage final : public WidgetSettingPage {
 public:
  WidgetWeekSettingPage() : WidgetSettingPage(EWidgetKind::week, "widgetWeekSetting") {}
};

}  // namespace moravin
