// The colours of one desktop widget while its style page is open: read once from the
// stored style, changed by swatch taps, written back by save(). Also the fixed swatch
// list the three style pages offer. Holds no listener: a style saved elsewhere does not
// reach an open editor. UI thread (the theme colours are read at call time).
#pragma once

#include <optional>
#include <vector>

#include "services/calendar/calendar_config_service.h"
#include "utils/color.h"

namespace moravin {

enum class EWidgetKind { month, week, today };

struct WidgetSwatch {
  Color background;
  Color text;
  bool operator==(const WidgetSwatch&) const = default;
};

class WidgetStyleEditor final {
 public:
  // The 13 swatches in page order; the first pairs the theme's "scaffoldBg" and
  // "textPowerful" of this moment.
  [[nodiscard]] static std::vector<WidgetSwatch> swatches();

  // Reads the stored style of `kind`; `config` outlives the editor.
  WidgetStyleEditor(EWidgetKind kind, CalendarConfigService& config);

  [[nodiscard]] EWidgetKind kind() const { return kind_; }
  [[nodiscard]] Color bgColor() const { return bgColor_; }
  [[nodiscard]] Color textColor() const { return textColor_; }
  // None for the today widget, which has no primary colour.
  [[nodiscard]] std::optional<Color> primaryColor() const { return primaryColor_; }
  [[nodiscard]] double opacity() const { return opacity_; }

  // A swatch whose background is the theme's own "scaffoldBg" (by value) stands for the
  // theme's colours: drawn with the ban sign, never ringed, stored as the empty text.
  [[nodiscard]] static bool isDefault(const WidgetSwatch& swatch);
  // Ringed: not the default and its background is the one being edited.
  [[nodiscard]] bool isRinged(const WidgetSwatch& swatch) const;

  // Takes the swatch's colours; the primary colour becomes the theme's "primary" for
  // the default swatch, else the swatch's text colour. Stores nothing.
  void tap(const WidgetSwatch& swatch);

  // Writes background ("" when it is the theme's "scaffoldBg"), text ("" when it is
  // "textPowerful"), primary (always its hex digits; month and week only) and the
  // opacity as read, in this order, each write notifying the settings listeners.
  void save();

 private:
  EWidgetKind kind_;
  CalendarConfigService& config_;
  Color bgColor_;
  Color textColor_;
  std::optional<Color> primaryColor_;
  double opacity_ = 0.9;
};

}  // namespace moravin
