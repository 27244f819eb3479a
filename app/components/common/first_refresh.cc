/*
 * Builds the loading view and drives its ring of dots. Each tick turns the frame time into
 * milliseconds since start_ and queues a redraw; drawDots then derives the whole picture from
 * elapsedMs_, keeping no state of its own. The base's follow fills in the label at once and again
 * on later switches. tick_ is declared after dots_, so the widget it is given already exists.
 */
#include "components/common/first_refresh.h"

#include <fmt/format.h>
#include <gdkmm/frameclock.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include <cmath>

#include "res/language/language_service.h"
#include "res/theme/theme_css.h"
#include "res/theme/zq_colors.h"

namespace moravin {

FirstRefresh::FirstRefresh()
    : tick_(dots_, [this](gint64 frameTimeUs) {
        // Zero means no run has begun: the next frame becomes time 0, which is how the map handler
        // restarts the ring.
        if (start_ == 0) start_ = frameTimeUs;
        elapsedMs_ = (frameTimeUs - start_) / 1000.0;
        dots_.queue_draw();
        return true;
      }) {
  get_style_context()->add_class("first-refresh");
  dots_.set_size_request(60, 60);
  dots_.set_halign(Gtk::ALIGN_CENTER);
  dots_.signal_draw().connect(sigc::mem_fun(*this, &FirstRefresh::drawDots));
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data(
      fmt::format("* {{ color: @gray_400; font-size: {}px; font-weight: 400; }}", 14 * ThemeCss::textScale()));
  label_.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
  group().pack_start(dots_, false, false);
  group().pack_start(label_, false, false);
  follow([this] { label_.set_text(LanguageService::tr("loading")); });
  // The dots turn only while the view is on screen, from the first dot each time it shows.
  dots_.signal_map().connect([this] { start_ = 0; });
  tick_.start();
}

int FirstRefresh::litDot(double elapsedMs) {
  // Each dot has 1200 / 8 = 150 ms: 1350 ms wraps to 150, phase 0.125, dot 1.
  const double phase = std::fmod(std::max(0.0, elapsedMs), kCycleMs) / kCycleMs;
  return static_cast<int>(phase * kDots) % kDots;
}

bool FirstRefresh::drawDots(const Cairo::RefPtr<Cairo::Context>& cr) {
  const Color c = ZQColors::getColor("primary");
  const double cx = dots_.get_allocated_width() / 2.0;
  const double cy = dots_.get_allocated_height() / 2.0;
  const double ring = 12;  // a spinner 30 across
  const int lit = litDot(elapsedMs_);
  for (int i = 0; i < kDots; ++i) {
    const double angle = 2 * M_PI * i / kDots - M_PI / 2;
    // The lit dot and a fading tail behind it.
    const int behind = (lit - i + kDots) % kDots;
    // Opacity by distance behind the lit dot: 1, 0.8, 0.6, 0.4, then 0.2 for the rest.
    const double alpha = behind == 0 ? 1.0 : std::max(0.2, 1.0 - behind * 0.2);
    cr->set_source_rgba(c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, alpha);
    cr->arc(cx + ring * std::cos(angle), cy + ring * std::sin(angle), 3, 0, 2 * M_PI);
    cr->fill();
  }
  return true;
}

}  // namespace moravin
