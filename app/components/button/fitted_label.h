// A one-line label that fits its text to the width it is given (FittedText), drawn with
// Pango in its text style. Centred or at the start of its line. In a place of unlimited
// width (`shrink` off) it asks for its full natural width and is never shrunk. UI thread.
#pragma once

#include <gtkmm/widget.h>

#include <string>

#include "components/button/fitted_text.h"
#include "res/theme/text_style.h"

namespace moravin {

class FittedLabel final : public Gtk::Widget {
 public:
  FittedLabel(std::string text, TextStyle style, bool centred, bool shrink = true);
  // The smallest font size tried before the ellipsis (8 by default).
  void setMinFontSize(double size);
  // Draws in the colour its style sheet gives (`color`, inherited from the widget it sits
  // in) instead of the text style's: the label then follows its parent's state classes and
  // every theme switch without being told.
  void setCssColor(bool on);

  [[nodiscard]] const std::string& text() const { return text_; }
  void setText(std::string text);
  void setStyle(TextStyle style);
  // The size and cut of the last drawing (for the width it was given).
  [[nodiscard]] FittedText fitted() const { return fitted_; }
  // The fit for a width, without drawing.
  [[nodiscard]] FittedText fitFor(double width);

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  [[nodiscard]] Glib::RefPtr<Pango::Layout> layoutAt(double fontSize) const;

  std::string text_;
  TextStyle style_;
  bool centred_;
  bool shrink_;
  double minFontSize_ = FittedText::kMinFontSize;
  bool cssColor_ = false;
  FittedText fitted_;
};

}  // namespace moravin
