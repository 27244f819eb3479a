// The application's identity, shared by the launcher-facing code and the stores.
#pragma once

#include <string>

namespace moravin {

// Reverse-domain identifier of the GTK application; also names the
// application-support directory and the app method channel.
inline constexpr const char* kApplicationId = "org.moravin.Moravin";

// The support address the About page shows when the service names none, and the one-line
// notice of the maker below its links.
inline constexpr const char* kSupportEmail = "support@moravin.org";
inline constexpr const char* kMakerNotice = "Copyright \u00A9 The Moravin team. All rights reserved.";

// The app method channel: the application handles it; a native host calls it.
inline std::string appMethodChannel() { return std::string(kApplicationId) + "/methodchannel"; }
// The host's own end of that channel, where the application's outgoing requests go (the
// messenger holds one handler per channel name).
inline std::string appMethodHostChannel() { return appMethodChannel() + "/host"; }

}  // namespace moravin
