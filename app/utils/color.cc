/*
 * Derives new colours in integer channel arithmetic and formats them as text. Blending divides by
 * 255 and drops the fraction, so results can be one step below the exact value.
 */
#include "utils/color.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace moravin {

Color Color::withOpacity(double opacity) const {
  // NaN is replaced first, since clamp would let it through and lround has no defined result for
  // it. An opacity of 0.5 gives 127.5, which rounds to alpha 128.
  const double o = std::clamp(std::isnan(opacity) ? 0.0 : opacity, 0.0, 1.0);
  return withAlpha(static_cast<int>(std::lround(255.0 * o)));
}

Color Color::alphaBlend(Color foreground, Color background) {
  const int alpha = foreground.alpha();
  if (alpha == 0) return background;
  const int invAlpha = 0xff - alpha;
  int backAlpha = background.alpha();
  if (backAlpha == 0xff) {
    return fromARGB(0xff, (alpha * foreground.red() + invAlpha * background.red()) / 0xff,
                    (alpha * foreground.green() + invAlpha * background.green()) / 0xff,
                    (alpha * foreground.blue() + invAlpha * background.blue()) / 0xff);
  }
  // The background counts only as far as the foreground lets it through: alpha 128 over alpha 128
  // leaves 128 * 127 / 255 = 63, for a total of 191.
  backAlpha = (backAlpha * invAlpha) / 0xff;
  const int outAlpha = alpha + backAlpha;  // >= alpha > 0
  return fromARGB(outAlpha, (foreground.red() * alpha + background.red() * backAlpha) / outAlpha,
                  (foreground.green() * alpha + background.green() * backAlpha) / outAlpha,
                  (foreground.blue() * alpha + background.blue() * backAlpha) / outAlpha);
}

std::string Color::toCss() const {
  if (alpha() == 0xff) return fmt::format("#{:02X}{:02X}{:02X}", red(), green(), blue());
  // Three decimals, so alpha 128 is written as 0.502.
  return fmt::format("rgba({}, {}, {}, {:.3f})", red(), green(), blue(), opacity());
}

std::string Color::toHex() const { return fmt::format("{:08X}", argb_); }

std::string Color::toMarkup() const { return fmt::format("#{:02X}{:02X}{:02X}{:02X}", red(), green(), blue(), alpha()); }

}  // namespace moravin
