// The today widget's style page ("/widgettodayset"). UI thread.
#pragma once

#include "modules/mine/pages/widget_setting_page.h"

namespace moravin {

class WidgetTodaySettingPage final : public WidgetSettingPage {
 public:
  WidgetTodaySettingPage() : WidgetSettingPage(EWidgetKind::today, "widgetTodaySetting") {}
};

}  // namespace moravin
