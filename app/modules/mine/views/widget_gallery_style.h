// The style sheet of the widget gallery and style pages (the caption buttons tinted with
// the theme's "primary"), added to the screen once. UI thread.
#pragma once

namespace moravin {

class WidgetGalleryStyle final {
 public:
  static constexpr const char* kCaptionClass = "widget-caption";

  WidgetGalleryStyle() = delete;
  static void install();
};

}  // namespace moravin
