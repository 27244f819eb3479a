// The field of the first day editor, laid over the focused row in its place: a borderless
// text view without padding that shows and edits the controller's field text (the row's
// text behind its zero-width prefix) in the row's look. Edits reach the controller on a
// later turn, never inside GTK's insert or delete handlers and not while an input method
// composes; the caret is kept behind the prefix. Moving the field from row to row does
// not count as losing the focus. UI thread.
#pragma once

#include <gtkmm/cssprovider.h>
#include <gtkmm/textview.h>

#include <cstdint>
#include <optional>
#include <string>

#include "framework/focus_node.h"
#include "framework/lifetime.h"
#include "framework/text_editing_controller.h"
#include "res/theme/text_style.h"

namespace moravin {

class LineTextField final : public Gtk::TextView {
 public:
  // What the row shows: its style (font, colour) and whether it is struck through.
  struct Look {
    TextStyle style;
    bool strike = false;
    bool operator==(const Look&) const = default;
  };

  // `text` and `focus` outlive the field.
  LineTextField(TextEditingController& text, FocusNode& focus);
  ~LineTextField() override;

  void setLook(const Look& look);
  void setReadonly(bool readonly);
  // While the field changes rows its focus comes and goes: not reported.
  void setMoving(bool moving) { moving_ = moving; }
  [[nodiscard]] const std::string& preedit() const { return preedit_; }
  // Hands the text typed so far to the controller now (normally done on a later turn).
  void flush();

 protected:
  bool on_focus_in_event(GdkEventFocus* event) override;
  bool on_focus_out_event(GdkEventFocus* event) override;

 private:
  void onBufferChanged();
  void onMarkSet(const Glib::RefPtr<Gtk::TextBuffer::Mark>& mark);
  void pushToBuffer();
  void applyLookTag();

  TextEditingController& text_;
  FocusNode& focus_;
  Glib::RefPtr<Gtk::TextBuffer> buffer_;
  Glib::RefPtr<Gtk::TextTag> lookTag_;
  Glib::RefPtr<Gtk::CssProvider> css_;
  std::optional<Look> look_;
  std::string preedit_;
  bool applying_ = false;
  bool moving_ = false;
  bool flushAfterPreedit_ = false;
  sigc::connection flushIdle_;
  sigc::connection focusOnMap_;
  Lifetime lifetime_;
};

}  // namespace moravin
