// The note editor's title: one centred line of at most 32 characters (more is refused
// without a message), no border, the hint drawn while it is empty. The note's text
// colour and size come with its style. The caller owns the text. UI thread.
#pragma once

#include <gtkmm/cssprovider.h>
#include <gtkmm/entry.h>

#include <memory>

#include "components/textfield/text_field_binding.h"
#include "res/theme/text_style.h"

namespace moravin {

class NoteTitleTextField final : public Gtk::Entry {
 public:
  NoteTitleTextField(std::shared_ptr<TextEditingController> controller, std::shared_ptr<FocusNode> focusNode,
                     int maxLength);

  void setStyle(const TextStyle& style);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  TextFieldBinding binding_;
  Glib::RefPtr<Gtk::CssProvider> css_;
  double hintSize_ = 0;
};

}  // namespace moravin
