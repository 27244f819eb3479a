#include "utils/toast_util.h"

#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <pango/pangocairo.h>
#include <pangomm/layout.h>

#include <glibmm/main.h>

#include <algorithm>

#include "init/constants.h"
#include "utils/log_redact.h"
#include "utils/logger.h"
#include "utils/text_fit.h"

namespace moravin {

namespace {

constexpr const char* kTopic = "toast";

struct Current {
  Gtk::Overlay* host = nullptr;
  Gtk::Widget* widget = nullptr;
  sigc::connection timer;
  sigc::connection fade;
  std::string text;
  std::string kind;
};

Current& current() {
  static Current c;
  return c;
}

// Takes the toast off at once (a new one replaces it, or its fade-out ended; then the
// fade's own timer is running and ends by itself).
void dismiss(bool fromFade = false) {
  Current& c = current();
  c.timer.disconnect();
  if (!fromFade) c.fade.disconnect();
  // Destroyed rather than removed: gtkmm would keep a removed managed widget alive.
  if (c.widget && c.host) gtk_widget_destroy(c.widget->gobj());
  c.widget = nullptr;
  c.text.clear();
  c.kind.clear();
}

// Fades the toast in (opacity 0 to 1) or out (1 to 0, then it is taken off) over
// ToastUtil::kFadeMs, stepped by the frame clock's pace.
void fade(bool in) {
  Current& c = current();
  c.fade.disconnect();
  if (!c.widget) return;
  const gint64 start = g_get_monotonic_time();
  const double from = c.widget->get_opacity();
  const double to = in ? 1.0 : 0.0;
  c.fade = Glib::signal_timeout().connect(
      [start, from, to] {
        Current& cur = current();
        if (!cur.widget) return false;
        const double t = std::min(1.0, static_cast<double>(g_get_monotonic_time() - start) /
                                            (ToastUtil::kFadeMs * 1000.0));
        cur.widget->set_opacity(from + (to - from) * t);
        if (t < 1.0) return true;
        if (to == 0.0) dismiss(/*fromFade=*/true);
        return false;
      },
      16);
}

void present(const std::function<Gtk::Widget*()>& build, const std::string& text, const std::string& kind,
             unsigned ms) {
  dismiss();  // a new toast replaces the one on screen
  Current& c = current();
  c.text = text;
  c.kind = kind;
  // A toast may quote outside text, such as an address that could not be opened with the
  // browser sign-in's client key in it: the log gets it masked like every other line.
  if (!c.host) {
    Logger::info(kTopic, "{}: {}", kind, LogRedact::text(text));
    return;
  }
  Logger::debug(kTopic, "shown {}: {}", kind, LogRedact::text(text));  // for scripts (debug level only)
  Gtk::Widget* widget = build();
  widget->show_all();
  widget->set_opacity(0);
  c.host->add_overlay(*Gtk::manage(widget));
  c.host->set_overlay_pass_through(*widget, true);  // touches pass through
  c.widget = widget;
  fade(true);
  c.timer = Glib::signal_timeout().connect(
      [] {
        fade(false);
        return false;
      },
      ms);
}

Gtk::Widget* messageToast(const std::string& text, const char* iconName, const char* cssClass) {
  auto* box = new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, static_cast<int>(8 * scaleFactor));
  box->get_style_context()->add_class("toast");
  box->get_style_context()->add_class(cssClass);
  box->set_halign(Gtk::ALIGN_CENTER);
  box->set_valign(Gtk::ALIGN_END);
  box->set_margin_bottom(30);
  auto* icon = Gtk::make_managed<Gtk::Image>();
  icon->set_from_icon_name(iconName, Gtk::ICON_SIZE_LARGE_TOOLBAR);
  icon->set_pixel_size(static_cast<int>(25 * scaleFactor));
  auto* label = Gtk::make_managed<Gtk::Label>();
  label->set_text(text);  // plain text: server texts must never be read as markup
  label->set_line_wrap(true);
  label->set_max_width_chars(1);
  label->set_size_request(-1, -1);
  label->set_xalign(0);
  // Wraps at 1024 s - 160 s.
  const int wrap = static_cast<int>(1024 * scaleFactor - 160 * scaleFactor);
  label->set_max_width_chars(std::max(10, wrap / 8));
  box->pack_start(*icon, false, false);
  box->pack_start(*label, false, false);
  return box;
}

Gtk::Widget* banner(const std::string& text, double top, const char* cssClass) {
  auto* box = new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL);
  box->get_style_context()->add_class("sync-banner");
  box->get_style_context()->add_class(cssClass);
  box->set_valign(Gtk::ALIGN_START);
  box->set_halign(Gtk::ALIGN_FILL);
  box->set_margin_top(static_cast<int>(top));
  const int side = static_cast<int>(240 * scaleFactor);
  box->set_margin_start(side);
  box->set_margin_end(side);
  auto* label = Gtk::make_managed<Gtk::Label>();
  label->set_text(text);
  label->set_single_line_mode(true);
  label->set_ellipsize(Pango::ELLIPSIZE_END);
  label->set_hexpand(true);
  label->set_justify(Gtk::JUSTIFY_CENTER);
  // Shrinks to fit once the width is known; what still does not fit is ellipsised.
  label->signal_size_allocate().connect([label, text](Gtk::Allocation& a) {
    const int size = ToastUtil::bannerFontSize(text, a.get_width());
    auto attrs = Pango::AttrList();
    auto attr = Pango::Attribute::create_attr_size(size * PANGO_SCALE);
    attrs.insert(attr);
    label->set_attributes(attrs);
  });
  box->pack_start(*label, true, true);
  return box;
}

}  // namespace

void ToastUtil::init(Gtk::Overlay* host) {
  if (!host) dismiss();
  current().host = host;
}

void ToastUtil::error(const std::string& message) {
  present([&] { return messageToast(message, "dialog-error-symbolic", "toast-error"); }, message, "error", kDisplayMs);
}

void ToastUtil::waring(const std::string& message, std::optional<unsigned> durationMs) {
  present([&] { return messageToast(message, "dialog-warning-symbolic", "toast-warn"); }, message, "warn",
          durationMs.value_or(kDisplayMs));
}

void ToastUtil::success(const std::string& message) {
  present([&] { return messageToast(message, "object-select-symbolic", "toast-success"); }, message, "success", kDisplayMs);
}

std::string ToastUtil::requestErrorText(const std::string& operation, long long errorId,
                                        const std::string& errorDesc) {
  if (errorDesc.empty()) return operation + " Failed (errorid:" + std::to_string(errorId) + ")";
  return errorDesc;
}

void ToastUtil::requestError(const std::string& operation, long long errorId, const std::string& errorDesc) {
  error(requestErrorText(operation, errorId, errorDesc));
}

void ToastUtil::syncSuccess(const std::string& text, double top) {
  present([&] { return banner(text, top, "banner-success"); }, text, "syncSuccess", kDisplayMs);
}

void ToastUtil::syncFailed(const std::string& text, double top) {
  present([&] { return banner(text, top, "banner-failed"); }, text, "syncFailed", kDisplayMs);
}

std::string ToastUtil::currentText() { return current().text; }
std::string ToastUtil::currentKind() { return current().kind; }
Gtk::Widget* ToastUtil::currentWidget() { return current().widget; }

int ToastUtil::bannerFontSize(const std::string& text, double availableWidth) {
  // The banner style's weight is 500.
  return TextFit::fontSize(text, availableWidth, kBannerMaxFont, kBannerMinFont, Pango::WEIGHT_MEDIUM);
}

}  // namespace moravin
