// The empty state of lists: a picture (100 wide, `imageHeight` high) above the hint in
// textHint14, 20 between them. The hint is a translation key. UI thread.
#pragma once

#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include <string>

#include "components/common/empty_state_view.h"

namespace moravin {

class LoadingEmpty final : public EmptyStateView {
 public:
  explicit LoadingEmpty(std::string textKey, std::string imageKey = "loadingEmpty", double imageHeight = 100);

  [[nodiscard]] const std::string& imageKey() const { return imageKey_; }
  [[nodiscard]] Gtk::Label& label() { return label_; }
  [[nodiscard]] Gtk::Image& picture() { return image_; }

 private:
  std::string textKey_, imageKey_;
  Gtk::Image image_;
  Gtk::Label label_;
};

}  // namespace moravin
