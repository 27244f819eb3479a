// The shared body of the account and search fields: a rounded box (outline while focused
// or not, "textFill" inside, a soft shadow) holding an optional leading icon, the entry
// bound to the caller's holder and focus handle through the field's InputLimit, the clear
// button (shown while there is text and the field is enabled) and an optional trailing
// part. Every edit and the clear button call `onChanged`. UI thread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/entry.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "components/button/flat_button.h"
#include "components/textfield/text_field_binding.h"
#include "res/theme/border_styles.h"

namespace moravin {

struct RoundedTextFieldLook {
  std::string hintText;
  std::string hintKey;       // translated on every language switch; wins over hintText
  InputLimit limit;
  double radius = 60;        // corner radius
  double height = 45;        // box height (scaled)
  double textInset = 5;      // horizontal text inset (scaled)
  std::string leadingIcon;   // icon name; empty: none
  bool shadow = true;
  bool filled = true;
  std::optional<Color> fillColor;
  std::optional<InputBorder> focusedBorder, enabledBorder;
  bool search = false;       // search outlines and hint style
  bool clearButton = true;   // the code field has none
  double clearIconSize = 18;
  std::string clearIconColor = "iconBorderGray";
};

class RoundedTextField : public Gtk::Box {
 public:
  [[nodiscard]] Gtk::Entry& entry() { return entry_; }
  [[nodiscard]] TextEditingController& controller() { return binding_.controller(); }
  [[nodiscard]] bool clearShown() const { return clear_.get_visible(); }
  [[nodiscard]] Gtk::Button& clearButton() { return clear_; }
  // Empties the text as the clear button does.
  void clearText();
  // A control after the text that the keyboard walks to between this field and the next
  // (the get-code button), or null.
  [[nodiscard]] virtual Gtk::Widget* trailingControl() { return nullptr; }

 protected:
  RoundedTextField(std::shared_ptr<TextEditingController> controller, std::shared_ptr<FocusNode> focusNode,
                   RoundedTextFieldLook look, std::function<void()> onChanged, bool enabled = true);
  // Adds a widget after the clear button (the eye, the get-code button).
  void addTrailing(Gtk::Widget& widget);
  void restyle();
  // After a language switch, for the texts a field shows besides its hint.
  virtual void retranslate() {}

 private:
  void update();
  void showHint();
  // The field's style sheet reaches a widget and its children (icons take their colour).
  void styleChild(Gtk::Widget& widget);

  RoundedTextFieldLook look_;
  std::function<void()> onChanged_;
  bool enabled_;
  Gtk::Entry entry_;
  TextFieldBinding binding_;
  FlatButton clear_{[this] { clearText(); }};
  Glib::RefPtr<Gtk::CssProvider> provider_;
  std::string hint_;
  Lifetime lifetime_;
};

}  // namespace moravin
