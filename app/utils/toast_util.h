// Short messages over the window: error, warning and success toasts, the report of a
// failed request, and the two one-line sync banners. A new toast dismisses the one on
// screen; each goes by itself after its display time. Texts are shown as plain text,
// never as markup. UI thread.
#pragma once

#include <optional>
#include <string>

namespace Gtk {
class Overlay;
class Widget;
}

namespace moravin {

class ToastUtil final {
 public:
  ToastUtil() = delete;
  static constexpr unsigned kDisplayMs = 2500;
  // A toast fades in over this time when it appears and out before it goes.
  static constexpr unsigned kFadeMs = 250;
  static constexpr int kBannerMaxFont = 16;
  static constexpr int kBannerMinFont = 8;

  // Installs the host the toasts are shown on (nullptr uninstalls it). Without a
  // host, toasts are only logged.
  static void init(Gtk::Overlay* host);

  static void error(const std::string& message);
  static void waring(const std::string& message, std::optional<unsigned> durationMs = std::nullopt);
  static void success(const std::string& message);
  // The standard report of a failed request a user started.
  static void requestError(const std::string& operation, long long errorId, const std::string& errorDesc);
  // Banners at `top` logical px from the window's top edge.
  static void syncSuccess(const std::string& text, double top);
  static void syncFailed(const std::string& text, double top);

  // "<operation> Failed (errorid:<id>)" when the description is empty, else the description.
  [[nodiscard]] static std::string requestErrorText(const std::string& operation, long long errorId,
                                                    const std::string& errorDesc);
  // The text on screen now ("" when none) and its kind ("error", "warn", "success",
  // "syncSuccess", "syncFailed").
  [[nodiscard]] static std::string currentText();
  [[nodiscard]] static std::string currentKind();
  // The toast's widget on the host while it is shown or fading (null when none).
  [[nodiscard]] static Gtk::Widget* currentWidget();
  // The font size a banner text ends at for `availableWidth` (shrinks 16 -> 8).
  [[nodiscard]] static int bannerFontSize(const std::string& text, double availableWidth);
};

}  // namespace moravin
