// The weekday a displayed week starts on, in enum order Monday .. Sunday. Pure values.
#pragma once

namespace moravin {

enum class StartDayOfWeek : int { monday, tuesday, wednesday, thursday, friday, saturday, sunday };

}  // namespace moravin
