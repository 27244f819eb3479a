// Typed client of the image-file picker plug-in: opens the desktop's file
// chooser for one image (PNG, JPEG, GIF or WebP) over the program's window and
// answers the chosen path. The chooser is modal: openImage() returns when the
// user has chosen or cancelled. UI thread.
#pragma once

#include <optional>
#include <string>

namespace moravin {

class FileSelector final {
 public:
  // The path of the chosen file; none when the user cancels, or when the
  // chooser fails (logged). An empty `title` leaves the chooser's own title.
  [[nodiscard]] std::optional<std::string> openImage(const std::string& title = {}) const;
};

}  // namespace moravin
