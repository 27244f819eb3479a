// The empty state of the tab pages and the search page: a picture 100 scaled square above
// the hint in a pill (a 1-wide border in "textWeak" at half opacity, fully rounded). The
// hint is a translation key. UI thread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include <string>

#include "components/common/empty_state_view.h"

namespace moravin {

class LoadingEmpty2 final : public EmptyStateView {
 public:
  LoadingEmpty2(std::string textKey, std::string imageKey);

  [[nodiscard]] const std::string& imageKey() const { return imageKey_; }
  [[nodiscard]] Gtk::Label& label() { return label_; }
  [[nodiscard]] Gtk::Image& picture() { return image_; }

 private:
  std::string textKey_, imageKey_;
  Gtk::Image image_;
  Gtk::Box pill_;
  Gtk::Label label_;
};

}  // namespace moravin
