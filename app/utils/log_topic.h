// Log topics (see Logger) that several sources of one subsystem write under; a source whose
// topic is its own keeps it next to its code.
#pragma once

#include <string_view>

namespace moravin::log_topic {

inline constexpr std::string_view kAccount = "account";
inline constexpr std::string_view kAuth = "auth";
inline constexpr std::string_view kCalendar = "calendar";
inline constexpr std::string_view kEditor = "editor";
inline constexpr std::string_view kNet = "net";
inline constexpr std::string_view kSync = "sync";
inline constexpr std::string_view kSysCalendar = "syscal";

}  // namespace moravin::log_topic
