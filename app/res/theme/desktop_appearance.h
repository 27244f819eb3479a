// The desktop's light/dark preference from the settings portal
// (org.freedesktop.appearance color-scheme on the session bus), read once when first asked
// and followed through the portal's change signal. Without a reachable portal it answers
// nothing and the caller falls back to the GTK theme. UI thread.
#pragma once

#include <giomm/dbusconnection.h>
#include <glibmm/variant.h>
#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include <optional>

namespace moravin {

class DesktopAppearance final : public sigc::trackable {
 public:
  enum class ColorScheme { noPreference = 0, preferDark = 1, preferLight = 2 };

  static constexpr int kReadTimeoutMs = 1000;  // a portal that does not answer in time counts as absent

  // On the given bus connection (tests pass a private bus); null means the session bus,
  // connected on first use.
  explicit DesktopAppearance(Glib::RefPtr<Gio::DBus::Connection> connection = {});
  DesktopAppearance(const DesktopAppearance&) = delete;
  DesktopAppearance& operator=(const DesktopAppearance&) = delete;
  ~DesktopAppearance();

  [[nodiscard]] static DesktopAppearance& instance();

  // The portal's colour scheme; nothing when the portal cannot be reached.
  [[nodiscard]] std::optional<ColorScheme> colorScheme();
  // Emitted when the portal announces a new colour scheme.
  [[nodiscard]] sigc::signal<void(ColorScheme)>& signalChanged() { return changed_; }

  // The scheme inside a portal reply, unwrapping nested variants; nothing when it holds no
  // number.
  [[nodiscard]] static std::optional<ColorScheme> parseValue(const Glib::VariantBase& value);

 private:
  bool connect();
  [[nodiscard]] std::optional<ColorScheme> read();
  void subscribe();

  Glib::RefPtr<Gio::DBus::Connection> connection_;
  bool triedConnect_ = false;
  bool read_ = false;
  std::optional<ColorScheme> scheme_;
  guint subscription_ = 0;
  sigc::signal<void(ColorScheme)> changed_;
};

}  // namespace moravin
