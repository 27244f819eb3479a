// The countdown widget preview: a background picture, a title, today's date and the
// sample count of 28 days. UI thread.
#pragma once

#include <string>

#include "modules/mine/views/preview_card_view.h"
#include "utils/color.h"

namespace moravin {

class PreviewCountdown final : public PreviewCardView {
 public:
  // `title` is already translated.
  PreviewCountdown(std::string imageKey, std::string title, Color titleColor);

 private:
  std::string imageKey_;
  std::string title_;
  Color titleColor_;
};

}  // namespace moravin
