/*
 * Keeps a GTK text buffer and a TextEditingController in step while hiding markup and styling the
 * rest with text tags. The buffer holds the full text, markup included, so offsets on both sides
 * are the same character counts. A user edit restyles the buffer and then goes to the controller;
 * a controller change rewrites the buffer if the text differs and sets the selection. syncing_
 * marks either transfer, so that one does not set off the other. pieces_ describes the text as
 * last styled, and the caret and deletion rules are worked out from it.
 */
#include "components/richtext/rich_text_field.h"

#include <fmt/format.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>

#include "components/richtext/special_text_ext.h"
#include "res/theme/theme_service.h"

namespace moravin {

namespace {


// Splits an ARGB number into channels from 0 to 1: 0x80FF0000 gives red 1.0, green and blue 0 and
// alpha 128/255, about 0.5.
Gdk::RGBA rgba(std::uint32_t argb) {
  Gdk::RGBA c;
  c.set_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
             ((argb >> 24) & 0xFF) / 255.0);
  return c;
}

}  // namespace

// A null controller or focus node is replaced by one of the field's own, so both pointers are set
// from here on. The hidden tag has to exist before the first controllerToBuffer(), which may
// already tag the text.
RichTextField::RichTextField(std::shared_ptr<TextEditingController> controller, std::shared_ptr<FocusNode> focusNode,
                             RichTextFieldOptions options)
    : controller_(controller ? std::move(controller) : std::make_shared<TextEditingController>()),
      focusNode_(focusNode ? std::move(focusNode) : std::make_shared<FocusNode>()),
      options_(std::move(options)) {
  get_style_context()->add_class("rich-text-field");
  set_wrap_mode(Gtk::WRAP_WORD_CHAR);
  // Named colours of the theme's sheet: the field follows a theme switch by itself.
  auto css = Gtk::CssProvider::create();
  css->load_from_data("textview, textview text { background-color: transparent; color: @bodyText; }");
  get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
  auto buffer = get_buffer();
  hiddenTag_ = buffer->create_tag();
  hiddenTag_->property_invisible() = true;
  // Before the default handler, which deletes what the iterators then cover.
  deleteHandler_ = g_signal_connect(buffer->gobj(), "delete-range", G_CALLBACK(&RichTextField::onDeleteRange), this);
  controllerToBuffer();
  // The pieces are rebuilt before the controller is told, so a listener it runs during setValue
  // can read pieces() or hiddenRanges() for the new text.
  lifetime_.add(buffer->signal_changed().connect([this] {
    if (syncing_) return;
    restyle(/*onlyChanged=*/true);
    bufferToController();
  }));
  // This signal comes for every mark, and only the two ends of the selection matter here. The
  // caret is moved out of the markup first, so the controller is given the corrected position.
  lifetime_.add(buffer->signal_mark_set().connect(
      [this](const Gtk::TextIter&, const Glib::RefPtr<Gtk::TextMark>& mark) {
        if (mark == get_buffer()->get_insert() || mark == get_buffer()->get_selection_bound()) {
          keepCaretOutOfHidden();
          if (!syncing_) bufferToController();
        }
      }));
  lifetime_.add(controller_->signalChanged().connect([this] { controllerToBuffer(); }));
  lifetime_.add(ThemeService::getInstance().signalRebuild().connect([this] { restyle(); }));
  // Connected ahead of the default handler and returning false, so the text view still does its
  // own focus work.
  lifetime_.add(signal_focus_in_event().connect(
      [this](GdkEventFocus*) {
        focusNode_->reportFocus(true);
        return false;
      },
      false));
  lifetime_.add(signal_focus_out_event().connect(
      [this](GdkEventFocus*) {
        focusNode_->reportFocus(false);
        return false;
      },
      false));
  // Giving up focus clears the window's focus only while this field holds it; otherwise the
  // request would take it from another widget.
  lifetime_.add(focusNode_->signalRequest().connect([this](bool take) {
    if (take) {
      grab_focus();
    } else if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel()); window && has_focus()) {
      window->unset_focus();
    }
  }));
  if (options_.contextMenuBuilder) {
    lifetime_.add(signal_button_press_event().connect(
        [this](GdkEventButton* event) {
          if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_SECONDARY) return false;
          if (!has_focus()) grab_focus();
          int ox = 0, oy = 0;
          // Root coordinates less the widget window's origin do not depend on which of the text
          // view's windows got the event: 500 with an origin of 120 gives 380.
          Gtk::Widget::get_window()->get_origin(ox, oy);
          return showContextMenu(static_cast<int>(event->x_root) - ox, static_cast<int>(event->y_root) - oy);
        },
        false));
    // The Menu key and Shift+F10: under the caret.
    lifetime_.add(signal_popup_menu().connect(
        [this] {
          Gdk::Rectangle caret;
          get_iter_location(get_buffer()->get_insert()->get_iter(), caret);
          int x = 0, y = 0;
          buffer_to_window_coords(Gtk::TEXT_WINDOW_WIDGET, caret.get_x(), caret.get_y() + caret.get_height(), x, y);
          return showContextMenu(x, y);
        },
        false));
  }
}

RichTextField::~RichTextField() {
  // This handler was connected through the C API with a plain pointer to the field, so lifetime_
  // does not cover it. The buffer is reference counted and may outlive the field.
  if (deleteHandler_ != 0) g_signal_handler_disconnect(get_buffer()->gobj(), deleteHandler_);
}

// Needs a builder: an empty std::function would throw when called. The handlers that lead here are
// connected only when one is set.
bool RichTextField::showContextMenu(int x, int y) {
  (void)options_.contextMenuBuilder(*this, {x, y}).build(*this);
  return true;  // never the toolkit's own menu when the field has a builder
}

// Adds up piece lengths to get offsets, counting a hidden piece by the characters it stands for,
// since its text is empty. Three hidden characters, five visible ones and a closing tag of seven
// give [0, 3) and [8, 15).
std::vector<RichTextField::Range> RichTextField::hiddenRanges() const {
  std::vector<Range> out;
  int at = 0;
  for (const SpanPiece& p : pieces_) {
    const int length = TextEditingController::charCount(p.hidden ? p.actual : p.text);
    if (p.hidden && length > 0) out.push_back({at, at + length});
    at += length;
  }
  return out;
}

// Reads the ranges from the buffer's tags instead of pieces_. Hidden pieces that touch come back
// as one range here, while hiddenRanges() lists them singly.
std::vector<RichTextField::Range> RichTextField::taggedHiddenRanges() const {
  std::vector<Range> out;
  auto buffer = const_cast<RichTextField*>(this)->get_buffer();
  Gtk::TextIter it = buffer->begin();
  // When the text starts hidden, the iterator must stay at 0, as a jump to the next toggle would
  // skip the first range.
  if (!it.has_tag(hiddenTag_)) it.forward_to_tag_toggle(hiddenTag_);
  while (!it.is_end() && it.has_tag(hiddenTag_)) {
    Gtk::TextIter end = it;
    end.forward_to_tag_toggle(hiddenTag_);
    out.push_back({it.get_offset(), end.get_offset()});
    it = end;
    it.forward_to_tag_toggle(hiddenTag_);
  }
  return out;
}

Glib::RefPtr<Gtk::TextTag> RichTextField::styleTag(const TextSpanStyle& style) {
  const std::string key = fmt::format("{}-{}-{}", style.color.value_or(0), static_cast<int>(style.decoration),
                                      style.decorationColor.value_or(0));
  // The first use of a key inserts an empty pointer, which is filled through this reference; later
  // calls share the tag, so restyling does not add a tag each time.
  auto& tag = styleTags_[key];
  if (!tag) {
    tag = get_buffer()->create_tag();
    if (style.color) tag->property_foreground_rgba() = rgba(*style.color);
    if (style.decoration == TextDecoration::lineThrough) {
      tag->property_strikethrough() = true;
      if (style.decorationColor) tag->property_strikethrough_rgba() = rgba(*style.decorationColor);
    }
    // Below the hidden tag whatever the order they were made in.
    hiddenTag_->set_priority(get_buffer()->get_tag_table()->get_size() - 1);
  }
  return tag;
}

void RichTextField::restyle(bool onlyChanged) {
  auto buffer = get_buffer();
  // The argument includes invisible text. Without it the markup would be missing and the offsets
  // would no longer fit the buffer.
  const std::string text = buffer->get_text(true);
  std::vector<SpanPiece> pieces;
  if (options_.spanBuilder) {
    pieces = options_.spanBuilder->build(text, options_.baseStyle);
  } else {
    pieces.assign(1, SpanPiece{text, options_.baseStyle, false, {}, 0});
  }
  auto length = [](const SpanPiece& p) { return TextEditingController::charCount(p.hidden ? p.actual : p.text); };
  if (!onlyChanged) {
    pieces_ = std::move(pieces);
    buffer->remove_all_tags(buffer->begin(), buffer->end());
    tagPieces(0, pieces_.size(), buffer->begin());
    return;
  }
  // Tags move with the text around an edit, so the pieces before and after the edited
  // stretch are tagged already: typing in a long body re-tags one line, not the body.
  const std::size_t common = std::min(pieces.size(), pieces_.size());
  std::size_t head = 0;
  int headChars = 0;
  while (head < common && pieces[head] == pieces_[head]) headChars += length(pieces[head++]);
  // The tail is counted only over pieces the head has not taken, so the two never overlap. With
  // three pieces before and after and an edit in the middle one, head and tail are both 1 and only
  // that piece is tagged again.
  std::size_t tail = 0;
  // Leaves out the offset: one character typed earlier in the text moves it by one in every later
  // hidden piece, though their tags are still right.
  auto sameShifted = [](const SpanPiece& a, const SpanPiece& b) {
    return a.text == b.text && a.hidden == b.hidden && a.actual == b.actual && a.style == b.style;
  };
  while (tail < common - head && sameShifted(pieces[pieces.size() - 1 - tail], pieces_[pieces_.size() - 1 - tail])) ++tail;
  // Replaced only now, as the comparison above needs the old pieces.
  pieces_ = std::move(pieces);
  int changedChars = 0;
  for (std::size_t k = head; k < pieces_.size() - tail; ++k) changedChars += length(pieces_[k]);
  Gtk::TextIter from = buffer->get_iter_at_offset(headChars);
  Gtk::TextIter to = from;
  to.forward_chars(changedChars);
  // Text typed inside a tagged stretch takes on its tags, so they are cleared before the new ones
  // are applied.
  buffer->remove_all_tags(from, to);
  tagPieces(head, pieces_.size() - tail, from);
}

// Tags pieces [first, last); `from` must stand at the first character of piece `first`. Text with
// a default style gets no tag and keeps the style sheet's colour.
void RichTextField::tagPieces(std::size_t first, std::size_t last, Gtk::TextIter from) {
  auto buffer = get_buffer();
  for (std::size_t k = first; k < last; ++k) {
    const SpanPiece& p = pieces_[k];
    const int length = TextEditingController::charCount(p.hidden ? p.actual : p.text);
    if (length == 0) continue;
    Gtk::TextIter to = from;
    to.forward_chars(length);
    if (p.hidden) {
      buffer->apply_tag(hiddenTag_, from, to);
    } else if (p.style != TextSpanStyle{}) {
      buffer->apply_tag(styleTag(p.style), from, to);
    }
    from = to;
  }
}

void RichTextField::bufferToController() {
  auto buffer = get_buffer();
  const int caret = buffer->get_insert()->get_iter().get_offset();
  const int base = buffer->get_selection_bound()->get_iter().get_offset();
  syncing_ = true;
  // The order is base, then caret: the base is the fixed end of the selection and may lie after
  // the caret.
  controller_->setValue(buffer->get_text(true), {base, caret});
  syncing_ = false;
}

void RichTextField::controllerToBuffer() {
  if (syncing_) return;
  auto buffer = get_buffer();
  syncing_ = true;
  // A change of selection alone skips the rewrite, so the tags stay. After set_text the restyle
  // has to be called here, because the changed handler returns early while syncing_ is set.
  if (buffer->get_text(true) != controller_->text()) {
    buffer->set_text(controller_->text());
    restyle();
  }
  const TextSelection s = controller_->selection();
  // GTK takes the insertion mark first, so the extent comes before the base.
  buffer->select_range(buffer->get_iter_at_offset(s.extentOffset), buffer->get_iter_at_offset(s.baseOffset));
  syncing_ = false;
  keepCaretOutOfHidden();
}

void RichTextField::keepCaretOutOfHidden() {
  // place_cursor below sets marks and so leads back here through the mark-set handler.
  if (snapping_) return;
  auto buffer = get_buffer();
  const Gtk::TextIter insert = buffer->get_insert()->get_iter();
  // A real selection is left alone and may begin or end inside markup.
  if (insert.get_offset() != buffer->get_selection_bound()->get_iter().get_offset()) return;
  const int caret = insert.get_offset();
  // Markup before a line's text sends the caret after it; a closing tag after the text
  // sends it before, so typing always lands in the visible text.
  int at = 0;
  for (const SpanPiece& p : pieces_) {
    const int length = TextEditingController::charCount(p.hidden ? p.actual : p.text);
    if (p.hidden && length > 0) {
      const bool closing = p.actual == kFontEndTag;
      int target = -1;
      // With opening markup at [0, 3), carets 0 to 2 go to 3. With a closing tag at [8, 15), the
      // next test sends carets 9 to 15 back to 8.
      if (!closing && caret >= at && caret < at + length) target = at + length;
      if (closing && caret > at && caret <= at + length) target = at;
      if (target >= 0) {
        snapping_ = true;
        buffer->place_cursor(buffer->get_iter_at_offset(target));
        snapping_ = false;
        return;
      }
    }
    at += length;
    // Pieces that start beyond the caret cannot hold it, so the rest of a long text is not walked.
    if (at > caret + 1) return;
  }
}

// Widens the deletion by moving GTK's own iterators before the text goes. Rewrites coming from the
// controller pass unchanged, since they replace the text as a whole.
void RichTextField::onDeleteRange(GtkTextBuffer*, GtkTextIter* start, GtkTextIter* end, gpointer self) {
  auto* field = static_cast<RichTextField*>(self);
  if (field->syncing_) return;
  int s = gtk_text_iter_get_offset(start);
  int e = gtk_text_iter_get_offset(end);
  if (s > e) std::swap(s, e);
  // A deletion touching a hidden stretch takes all of it.
  bool grown = true;
  // pieces_ still matches the buffer here, because the changed signal comes only after the
  // deletion.
  const auto hidden = field->hiddenRanges();
  while (grown) {
    grown = false;
    for (const Range& r : hidden) {
      // Deleting [2, 5) across markup at [0, 3) becomes [0, 5). The last test passes over ranges
      // already covered whole; without it the loop would never end.
      if (s < r.end && e > r.start && (s > r.start || e < r.end)) {
        s = std::min(s, r.start);
        e = std::max(e, r.end);
        grown = true;
      }
    }
  }
  gtk_text_iter_set_offset(start, s);
  gtk_text_iter_set_offset(end, e);
}

// Measures the whole buffer line, so a wrapped paragraph counts as one row with the height of all
// its display lines.
RichTextField::Row RichTextField::rowOf(int offset) {
  const Gtk::TextIter it = get_buffer()->get_iter_at_offset(offset);
  Row row;
  get_line_yrange(it, row.y, row.height);
  return row;
}

// The entries depend on the selection, editability and clipboard at the time of the call. Their
// actions capture the field and fetch its buffer when run, so the field must outlive them.
std::vector<TextMenuEntry> RichTextField::contextMenuEntries() {
  std::vector<TextMenuEntry> entries;
  auto buffer = get_buffer();
  Gtk::TextIter from, to;
  const bool selected = buffer->get_selection_bounds(from, to) && from != to;
  const bool editable = get_editable() && is_sensitive();
  if (selected && editable) {
    entries.push_back({TextMenuEntryType::cut, {}, [this] { get_buffer()->cut_clipboard(Gtk::Clipboard::get(), true); }});
  }
  if (selected) {
    entries.push_back({TextMenuEntryType::copy, {}, [this] { get_buffer()->copy_clipboard(Gtk::Clipboard::get()); }});
  }
  // Editability is tested first, so a read-only field does not query the clipboard.
  if (editable && Gtk::Clipboard::get()->wait_is_text_available()) {
    entries.push_back(
        {TextMenuEntryType::paste, {}, [this] { get_buffer()->paste_clipboard(Gtk::Clipboard::get()); }});
  }
  // Select all is offered only while some text is still unselected.
  const bool all = selected && from.is_start() && to.is_end();
  if (buffer->size() > 0 && !all) {
    entries.push_back({TextMenuEntryType::selectAll, {}, [this] {
                         get_buffer()->select_range(get_buffer()->begin(), get_buffer()->end());
                       }});
  }
  return entries;
}

ZQTextSelectionToolbar ExtendedContextMenuBuilder(RichTextField& field, TextMenuAnchors anchors) {
  return ZQTextSelectionToolbar(field.contextMenuEntries(), anchors);
}

}  // namespace moravin
