// The look of a single-line field's selection while the field does not have the keyboard:
// none, as if nothing were selected. The selection itself is kept and shows again when the
// focus comes back. UI thread.
#pragma once

#include <fmt/format.h>

#include <string>

namespace moravin {

// A rule for the field's own style provider; `selector` names the field ("entry",
// "#note-title"). The field draws the selected text a second time over the first, in the
// selection's colour: a transparent one leaves the first as it was (text coloured by
// Pango attributes keeps their colour, and looks a shade bolder).
inline std::string unfocusedSelectionCss(const std::string& selector) {
  return fmt::format("{}:not(:focus) selection {{ background-color: transparent; color: transparent; }}\n",
                     selector);
}

}  // namespace moravin
