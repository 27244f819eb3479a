// Event-bus message: the calendar service has set up its cache of month pages. No fields.
#pragma once

namespace moravin {

class HomeWidgetEvent {};

}  // namespace moravin
