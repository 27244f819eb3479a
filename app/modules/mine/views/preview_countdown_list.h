// The countdown-list widget preview: four sample rows with their counts. UI thread.
#pragma once

#include "modules/mine/views/preview_card_view.h"

namespace moravin {

class PreviewCountdownList final : public PreviewCardView {
 public:
  PreviewCountdownList();
};

}  // namespace moravin
