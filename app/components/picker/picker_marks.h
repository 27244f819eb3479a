// Small drawn marks of the picker components: the down chevron of drop-down faces, the
// check circle of a chosen entry (filled in "primary" with a soft shadow) and the empty
// radio circle of an unchosen one. Colours are read from the theme at every draw. UI
// thread.
#pragma once

#include <gtkmm/drawingarea.h>

namespace moravin {

class PickerMarks final : public Gtk::DrawingArea {
 public:
  enum class Kind { chevron, checkCircle, radioCircle, empty };
  PickerMarks(Kind kind, int size);
  void setKind(Kind kind);
  [[nodiscard]] Kind kind() const { return kind_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  Kind kind_;
};

}  // namespace moravin
