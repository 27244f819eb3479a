// The application's identity, shared by the launcher-facing code and the stores.
#pragma once

namespace moravin {

// Reverse-domain identifier of the GTK application; also names the
// application-support directory and the app method channel.
inline constexpr const char* kApplicationId = "org.moravin.Moravin";

}  // namespace moravin
