// A style sheet of our own added for the whole screen, one step above the theme's sheet so
// its rules win over the theme's generic ones.
#pragma once

#include <string_view>

namespace moravin {

// Loads `css` and adds it to the default screen. False when there is no screen or the
// sheet does not parse (logged under `area`); the caller may try again later.
bool installScreenStyle(std::string_view css, const char* area);

}  // namespace moravin
