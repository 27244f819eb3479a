// A full-width single-line input without a visible outline: the title lines of the day
// editors and the text input dialog. The caller owns the text (`controller`) and reads it
// from there; the field only shows and edits it. UI thread.
#pragma once

#include <gtkmm/entry.h>
#include <gtkmm/entrybuffer.h>

#include <optional>
#include <string>

#include "res/theme/color.h"
#include "res/theme/text_style.h"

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

  BorderlessTextField(const Glib::RefPtr<Gtk::EntryBuffer>& controller, Options options);

  [[nodiscard]] int maxLength() const { return options_.maxLength; }
  [[nodiscard]] const std::string& hintText() const { return options_.hintText; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  void onInsertText(const Glib::ustring& text, int* position);
  void onChanged();

  Options options_;
  sigc::connection insertConnection_;
};

}  // namespace moravin
