// Binds a Gtk::Entry to the caller's text holder and focus handle: the entry shows the
// holder's text and selection, every edit is written back, focus requests reach the entry
// and its focus changes reach the handle. Typed and pasted text passes the field's
// InputLimit. Lives as long as the entry (a member of the field). UI thread.
#pragma once

#include <gtkmm/entry.h>

#include <memory>

#include "components/textfield/input_limit.h"
#include "framework/focus_node.h"
#include "framework/lifetime.h"
#include "framework/text_editing_controller.h"

namespace moravin {

class TextFieldBinding final {
 public:
  TextFieldBinding(Gtk::Entry& entry, std::shared_ptr<TextEditingController> controller,
                   std::shared_ptr<FocusNode> focusNode, InputLimit limit = {});
  TextFieldBinding(const TextFieldBinding&) = delete;
  TextFieldBinding& operator=(const TextFieldBinding&) = delete;

  [[nodiscard]] TextEditingController& controller() { return *controller_; }
  [[nodiscard]] FocusNode& focusNode() { return *focusNode_; }
  [[nodiscard]] const InputLimit& limit() const { return limit_; }

  // After each edit of the text by the user or the holder, once the holder has it.
  [[nodiscard]] sigc::signal<void()>& signalEdited() { return edited_; }

 private:
  void onInsertText(const Glib::ustring& text, int* position);
  void entryToController();
  void controllerToEntry();

  Gtk::Entry& entry_;
  std::shared_ptr<TextEditingController> controller_;
  std::shared_ptr<FocusNode> focusNode_;
  InputLimit limit_;
  bool syncing_ = false;
  sigc::connection insert_;
  sigc::signal<void()> edited_;
  Lifetime lifetime_;
};

}  // namespace moravin
