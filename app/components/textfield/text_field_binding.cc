#include "components/textfield/text_field_binding.h"

#include "components/textfield/zq_text_field_context_menu_builder.h"

namespace moravin {

TextFieldBinding::TextFieldBinding(Gtk::Entry& entry, std::shared_ptr<TextEditingController> controller,
                                   std::shared_ptr<FocusNode> focusNode, InputLimit limit)
    : entry_(entry),
      controller_(controller ? std::move(controller) : std::make_shared<TextEditingController>()),
      focusNode_(focusNode ? std::move(focusNode) : std::make_shared<FocusNode>()),
      limit_(limit) {
  controllerToEntry();
  installTextFieldContextMenu(entry_);
  insert_ = entry_.signal_insert_text().connect(sigc::mem_fun(*this, &TextFieldBinding::onInsertText), false);
  lifetime_.add(insert_);
  lifetime_.add(entry_.signal_changed().connect([this] {
    entryToController();
    edited_.emit();
  }));
  // The caret and selection move without a text change.
  lifetime_.add(entry_.property_cursor_position().signal_changed().connect([this] { entryToController(); }));
  lifetime_.add(entry_.property_selection_bound().signal_changed().connect([this] { entryToController(); }));
  lifetime_.add(controller_->signalChanged().connect([this] { controllerToEntry(); }));
  lifetime_.add(entry_.signal_focus_in_event().connect(
      [this](GdkEventFocus*) {
        focusNode_->reportFocus(true);
        return false;
      },
      false));
  lifetime_.add(entry_.signal_focus_out_event().connect(
      [this](GdkEventFocus*) {
        focusNode_->reportFocus(false);
        return false;
      },
      false));
  lifetime_.add(focusNode_->signalRequest().connect([this](bool take) {
    if (take) {
      entry_.grab_focus_without_selecting();
    } else if (Gtk::Widget* top = entry_.get_toplevel(); top && entry_.has_focus()) {
      if (auto* window = dynamic_cast<Gtk::Window*>(top)) window->unset_focus();
    }
  }));
  if (focusNode_->takePendingRequest()) {
    // Not yet in a window: take the focus once the entry is mapped.
    if (entry_.get_mapped()) {
      entry_.grab_focus_without_selecting();
    } else {
      auto once = std::make_shared<sigc::connection>();
      *once = entry_.signal_map().connect([this, once] {
        once->disconnect();
        entry_.grab_focus_without_selecting();
      });
      lifetime_.add(*once);
    }
  }
}

void TextFieldBinding::onInsertText(const Glib::ustring& text, int* position) {
  const int current = static_cast<int>(entry_.get_buffer()->get_length());
  const std::string admitted = limit_.admit(text.raw(), current);
  if (admitted == text.raw()) return;
  // Part of it refused: stop this insertion and put in what is admitted, as the same edit.
  g_signal_stop_emission_by_name(entry_.gobj(), "insert-text");
  if (admitted.empty()) return;
  insert_.block();
  entry_.insert_text(admitted, static_cast<int>(admitted.size()), *position);
  insert_.unblock();
}

void TextFieldBinding::entryToController() {
  if (syncing_) return;
  syncing_ = true;
  int start = 0, end = 0;
  TextSelection selection = TextSelection::collapsed(entry_.get_position());
  if (entry_.get_selection_bounds(start, end)) {
    // GTK keeps the caret at the end the user moved; the other end is the base.
    const int caret = entry_.get_position();
    selection = {caret == start ? end : start, caret};
  }
  controller_->setValue(entry_.get_text().raw(), selection);
  syncing_ = false;
}

void TextFieldBinding::controllerToEntry() {
  if (syncing_) return;
  syncing_ = true;
  // The holder's text is shown as it stands: the limit applies to what the user types.
  if (entry_.get_text().raw() != controller_->text()) {
    insert_.block();
    entry_.set_text(controller_->text());
    insert_.unblock();
  }
  const TextSelection s = controller_->selection();
  if (s.isCollapsed()) {
    entry_.set_position(s.extentOffset);
  } else {
    entry_.select_region(s.baseOffset, s.extentOffset);
  }
  syncing_ = false;
}

}  // namespace moravin
