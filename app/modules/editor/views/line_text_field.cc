/*
 * Keeps a GTK text buffer and a TextEditingController showing the same text and selection. A
 * change in the buffer schedules a flush, which hands text and selection to the controller and
 * then pushes the controller's result back; a change that starts in the controller goes straight
 * into the buffer. The applying_ flag is set around each transfer so that the signals it raises
 * are not taken for new edits. Focus requests from the FocusNode become GTK focus calls, and GTK
 * focus events are reported back to it unless the field is being moved.
 */
#include "modules/editor/views/line_text_field.h"

#include <fmt/format.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>

#include "init/constants.h"
#include "res/theme/theme_css.h"
#include "res/theme/zq_colors.h"
#include "utils/logger.h"

namespace moravin {

namespace {

// Where two providers set the same property GTK takes the higher priority, so these rules win over
// styles added at the plain application priority.
constexpr unsigned kLineFieldCssPriority = GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2;
// One character in GTK's offsets but three bytes in UTF-8, so the caret position right behind it
// is 1, not 3.
constexpr std::string_view kPrefix = "\u200B";

}  // namespace

LineTextField::LineTextField(TextEditingController& text, FocusNode& focus)
    : text_(text), focus_(focus), buffer_(Gtk::TextBuffer::create()) {
  set_buffer(buffer_);
  set_name("line-text-field");
  set_wrap_mode(Gtk::WRAP_WORD_CHAR);
  set_accepts_tab(false);
  set_hexpand(true);
  lookTag_ = Gtk::TextTag::create();
  // A tag can be applied only once it is in the buffer's own tag table.
  buffer_->get_tag_table()->add(lookTag_);
  css_ = Gtk::CssProvider::create();
  get_style_context()->add_provider(css_, kLineFieldCssPriority);

  buffer_->signal_changed().connect(sigc::mem_fun(*this, &LineTextField::onBufferChanged), true);
  buffer_->signal_mark_set().connect(
      [this](const Gtk::TextBuffer::iterator&, const Glib::RefPtr<Gtk::TextBuffer::Mark>& mark) { onMarkSet(mark); },
      true);
  lifetime_.add(text_.signalChanged().connect([this] {
    if (!applying_) pushToBuffer();
  }));
  // gtkmm 3 does not wrap it.
  g_signal_connect(gobj(), "preedit-changed", G_CALLBACK(+[](GtkTextView*, gchar* preedit, gpointer self) {
                     auto* field = static_cast<LineTextField*>(self);
                     field->preedit_ = preedit != nullptr ? preedit : "";
                     if (field->preedit_.empty() && field->flushAfterPreedit_) {
                       field->flushAfterPreedit_ = false;
                       field->flush();
                     }
                   }),
                   this);
  // An unmapped field waits for its map signal before taking the focus; dropping the earlier
  // connection first keeps a single waiting handler however often focus is requested.
  const auto take = [this] {
    if (get_mapped()) {
      grab_focus();
      return;
    }
    focusOnMap_.disconnect();
    focusOnMap_ = signal_map().connect([this] {
      focusOnMap_.disconnect();
      grab_focus();
    });
  };
  lifetime_.add(focus_.signalRequest().connect([this, take](bool wanted) {
    if (wanted) {
      take();
    } else if (has_focus()) {
      if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) window->unset_focus();
    }
  }));
  // The handler above hears only later requests, so one already pending is taken here.
  if (focus_.takePendingRequest()) take();
  pushToBuffer();
}

LineTextField::~LineTextField() {
  // The handlers are lambdas holding a plain this, which sigc does not disconnect by itself; a
  // waiting idle call would otherwise run on a destroyed field.
  flushIdle_.disconnect();
  focusOnMap_.disconnect();
}

// Splits the look between two carriers: font, caret and selection colours go into the widget's
// CSS, text colour and strikethrough into the tag. An equal look returns early, without parsing
// CSS again.
void LineTextField::setLook(const Look& look) {
  if (look_ && *look_ == look) return;
  look_ = look;
  const TextStyle& style = look.style;
  const double size = style.fontSize * ThemeCss::textScale();
  try {
    // The g format drops trailing zeros and writes a dot whatever the locale, as CSS needs: size
    // 14 at a scale of 1.25 gives 17.5px.
    css_->load_from_data(fmt::format(
        "#line-text-field, #line-text-field text {{ background-color: transparent; font-family: \"{}\"; "
        "font-size: {:g}px; font-weight: {}; caret-color: {}; }}\n"
        "#line-text-field text selection {{ background-color: {}; }}\n",
        style.fontFamily, size, style.fontWeight, ZQColors::getColor("primary").toCss(),
        ZQColors::getColor("primary").withOpacity(0.3).toCss()));
  } catch (const Glib::Error& e) {
    Logger::warning("editor", "line field style rejected: {}", e.what().raw());
  }
  Gdk::RGBA rgba;
  rgba.set_rgba(style.color.red() / 255.0, style.color.green() / 255.0, style.color.blue() / 255.0,
                style.color.opacity());
  lookTag_->property_foreground_rgba() = rgba;
  lookTag_->property_strikethrough() = look.strike;
  applyLookTag();
}

void LineTextField::setReadonly(bool readonly) {
  set_editable(!readonly);
  set_cursor_visible(!readonly);
  set_sensitive(!readonly);
}

void LineTextField::applyLookTag() {
  // Text from set_text, or typed at the tag's edge, does not carry the tag, so the whole buffer is
  // tagged again. Applying a tag does not raise the changed signal, so this cannot loop.
  buffer_->apply_tag(lookTag_, buffer_->begin(), buffer_->end());
}

void LineTextField::onBufferChanged() {
  applyLookTag();
  if (applying_) return;
  // The controller may rewrite the text (a split, a join): not inside GTK's handlers.
  if (flushIdle_.connected()) return;
  // One idle call serves all changes made before it runs, and its priority puts it ahead of
  // ordinary idle work.
  flushIdle_ = Glib::signal_idle().connect(
      [this] {
        flush();
        return false;
      },
      G_PRIORITY_HIGH_IDLE);
}

void LineTextField::flush() {
  flushIdle_.disconnect();
  // During a composition only a note is left; the preedit-changed handler calls flush again once
  // the preedit is empty.
  if (!preedit_.empty()) {
    flushAfterPreedit_ = true;
    return;
  }
  const std::string text = buffer_->get_text(true).raw();
  const int insert = buffer_->get_insert()->get_iter().get_offset();
  const int bound = buffer_->get_selection_bound()->get_iter().get_offset();
  applying_ = true;
  // The selection goes base first, then extent: the bound mark is the fixed end, the insert mark
  // the one that moves.
  text_.setValue(text, {bound, insert});
  applying_ = false;
  // What the controller made of it (a restored prefix, another row) shows now.
  pushToBuffer();
}

void LineTextField::onMarkSet(const Glib::RefPtr<Gtk::TextBuffer::Mark>& mark) {
  // With a flush waiting, the marks count characters of a text the controller does not have yet;
  // the flush brings text and selection together.
  if (applying_ || flushIdle_.connected()) return;
  if (mark != buffer_->get_insert() && mark != buffer_->get_selection_bound()) return;
  // The caret rests behind the prefix; a selection may include it.
  if (!buffer_->get_has_selection() && buffer_->get_insert()->get_iter().get_offset() == 0 &&
      buffer_->get_text(true).raw().starts_with(kPrefix)) {
    applying_ = true;
    buffer_->place_cursor(buffer_->get_iter_at_offset(1));
    applying_ = false;
  }
  const int insert = buffer_->get_insert()->get_iter().get_offset();
  const int bound = buffer_->get_selection_bound()->get_iter().get_offset();
  applying_ = true;
  text_.setSelection({bound, insert});
  applying_ = false;
}

void LineTextField::pushToBuffer() {
  applying_ = true;
  // Replacing the text would lose the cursor's place and the tags, so equal text is left alone.
  if (buffer_->get_text(true).raw() != text_.text()) buffer_->set_text(text_.text());
  const TextSelection sel = text_.selection();
  // select_range takes the insert mark first, hence extent before base.
  buffer_->select_range(buffer_->get_iter_at_offset(sel.extentOffset), buffer_->get_iter_at_offset(sel.baseOffset));
  applying_ = false;
  applyLookTag();
}

bool LineTextField::on_focus_in_event(GdkEventFocus* event) {
  if (!moving_) focus_.reportFocus(true);
  return Gtk::TextView::on_focus_in_event(event);
}

bool LineTextField::on_focus_out_event(GdkEventFocus* event) {
  // The window going inactive keeps the field where it is: only a focus that moved to
  // another widget of the window counts as leaving the field.
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  const bool stillOurs = window != nullptr && window->get_focus() == this;
  if (!moving_ && !stillOurs) focus_.reportFocus(false);
  // The base handler runs whether or not the change was reported, since GtkTextView tends its
  // cursor and input method there.
  return Gtk::TextView::on_focus_out_event(event);
}

}  // namespace moravin
