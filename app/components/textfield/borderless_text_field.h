// A full-width single-line input without a visible outline: the title lines of the day
// editors and the text input dialog. The caller owns the text (`controller`) and reads it
// from there; the field only shows and edits it. UI thread.
#pragma once

#include <gtkmm/cssprovider.h>
#include <gtkmm/entry.h>

#include <memory>
#include <optional>
#include <string>

#include "components/textfield/text_field_binding.h"
#include "framework/lifetime.h"
#include "res/theme/text_style.h"
#include "utils/color.h"

namespace moravin {

struct BorderlessTextFieldOptions {
  int maxLength = 0;               // characters; 0 means no limit
  std::optional<Color> fillColor;  // default: the theme's "textFill"
  std::string hintText;
  TextStyle style;
};

class BorderlessTextField final : public Gtk::Entry {
 public:
  using Options = BorderlessTextFieldOptions;

  BorderlessTextField(std::shared_ptr<TextEditingController> controller, std::shared_ptr<FocusNode> focusNode,
                      Options options);

  [[nodiscard]] int maxLength() const { return options_.maxLength; }
  [[nodiscard]] const std::string& hintText() const { return options_.hintText; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  void onEdited();
  // Loads the field's look; the theme's fill is read again after a theme switch.
  void restyle();

  Options options_;
  TextFieldBinding binding_;
  Glib::RefPtr<Gtk::CssProvider> provider_ = Gtk::CssProvider::create();
  Lifetime lifetime_;
};

}  // namespace moravin
