// What a client sent (a path, an address) made safe for one line of the service's log:
// control characters (C0 and DEL, line breaks and terminal escapes among them), every
// byte that is not ASCII and the backslash are written as \xNN, so no one can start a
// line of their own there or steer the terminal that shows it, and the line reads the
// same in every locale (GLib would write what the locale's charset lacks as "?"); a text
// longer than kMaxBytes is cut and ends in "...".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace moravin::service {

inline constexpr std::size_t kMaxLogTextBytes = 512;

[[nodiscard]] std::string logText(std::string_view text);

}  // namespace moravin::service
