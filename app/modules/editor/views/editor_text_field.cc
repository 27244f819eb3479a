#include "modules/editor/views/editor_text_field.h"

#include <fmt/format.h>
#include <gdk/gdkkeysyms.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "components/button/zq_radio_box.h"
#include "components/common/scroll_reveal.h"
#include "components/richtext/zq_special_text_span_builder.h"
#include "init/constants.h"
#include "res/theme/theme_css.h"
#include "res/theme/zq_colors.h"
#include "utils/logger.h"

namespace moravin {

namespace {

constexpr unsigned kFieldCssPriority = GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2;

// What one turn copies into the buffer of a long text being opened: with its tags a few
// milliseconds (a 10,000-line day of 450 KB in one turn held the window for 200 ms on a
// busy machine). A slice ends at a line's end, so a single longer line comes whole.
constexpr std::size_t kFillSliceBytes = 32 * 1024;

int chars(std::string_view s) { return TextEditingController::charCount(s); }

// Back to the start of the UTF-8 character holding byte `b`.
std::size_t charStart(std::string_view s, std::size_t b) {
  while (b > 0 && b < s.size() && (static_cast<unsigned char>(s[b]) & 0xC0) == 0x80) --b;
  return b;
}

int decimalDigits(int n) {
  int digits = 1;
  while (n >= 10) {
    n /= 10;
    ++digits;
  }
  return digits;
}

Gdk::RGBA rgba(Color c) {
  Gdk::RGBA out;
  out.set_rgba(c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.opacity());
  return out;
}

}  // namespace

EditorTextField::EditorTextField(LineEngine& engine, FocusNode& focus, Options options)
    : engine_(engine), focus_(focus), options_(std::move(options)), buffer_(get_buffer()) {
  hidden_ = buffer_->create_tag("markup");
  hidden_->property_invisible() = true;
  strike_ = buffer_->create_tag("completed");
  strike_->property_strikethrough() = true;
  set_name("editor-text-field");
  set_wrap_mode(Gtk::WRAP_WORD_CHAR);
  set_accepts_tab(false);
  set_hexpand(true);
  set_top_margin(static_cast<int>(5 * scaleFactor));
  // No bottom margin: GTK draws the text down to the margin's end, and where that lies
  // past the lines measured so far it lays out every line not yet measured (in a card the
  // field is as tall as what was measured, so each first frame of a long day laid out the
  // whole text). The space under the text is the holder's: spaceBelow().

  // Ahead of GTK's own handlers, while the iterators still point where the edit goes; the
  // deletion is widened first, so the copy below erases what the buffer will.
  deleteRange_ = g_signal_connect(buffer_->gobj(), "delete-range",
                                  G_CALLBACK(+[](GtkTextBuffer*, GtkTextIter* start, GtkTextIter* end, gpointer self) {
                                    // The field's own writes (the engine's normal form, a fill)
                                    // are whole lines already.
                                    auto* field = static_cast<EditorTextField*>(self);
                                    if (!field->applying_) field->keepMarkupWhole(start, end);
                                  }),
                                  this);
  buffer_->signal_insert().connect(sigc::mem_fun(*this, &EditorTextField::onBufferInsert), false);
  buffer_->signal_erase().connect(sigc::mem_fun(*this, &EditorTextField::onBufferErase), false);
  buffer_->signal_changed().connect(sigc::mem_fun(*this, &EditorTextField::onBufferChanged), true);
  buffer_->signal_mark_set().connect(sigc::mem_fun(*this, &EditorTextField::onMarkSet), true);
  lifetime_.add(engine_.text().signalChanged().connect(sigc::mem_fun(*this, &EditorTextField::onControllerChanged)));
  // gtkmm 3 wraps neither signal.
  g_signal_connect(gobj(), "preedit-changed", G_CALLBACK(+[](GtkTextView*, gchar* text, gpointer self) {
                     static_cast<EditorTextField*>(self)->onPreedit(text != nullptr ? text : "");
                   }),
                   this);
  // Copied or cut lines leave their ids behind; GTK's own copy and cut, which would put
  // the hidden markup on the clipboard, must not run after ours.
  g_signal_connect(gobj(), "copy-clipboard", G_CALLBACK(+[](GtkTextView* view, gpointer self) {
                     static_cast<EditorTextField*>(self)->onCopy();
                     g_signal_stop_emission_by_name(view, "copy-clipboard");
                   }),
                   this);
  g_signal_connect(gobj(), "cut-clipboard", G_CALLBACK(+[](GtkTextView* view, gpointer self) {
                     static_cast<EditorTextField*>(self)->onCut();
                     g_signal_stop_emission_by_name(view, "cut-clipboard");
                   }),
                   this);
  lifetime_.add(focus_.signalRequest().connect([this](bool take) {
    if (take && get_mapped()) {
      grab_focus();
    } else if (take) {
      // Asked before the card is on screen: the focus comes once it is.
      focusOnMap_ = signal_map().connect([this] {
        focusOnMap_.disconnect();
        grab_focus();
      });
    } else if (has_focus()) {
      if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) window->unset_focus();
    }
  }));
  if (focus_.takePendingRequest()) {
    focusOnMap_ = signal_map().connect([this] {
      focusOnMap_.disconnect();
      grab_focus();
    });
  }
  // The engine may outlive the field (a closing card) or go first: the source checks.
  engine_.setLayoutSource([this, alive = std::weak_ptr<bool>(alive_)] {
    return alive.expired() ? LineEngine::Layout{} : readRows();
  });
  applyStyle();
  pushToBuffer();
}

int EditorTextField::spaceBelow() { return static_cast<int>(5 * scaleFactor); }

void EditorTextField::assumeExpectedWidth() {
  if (options_.expectedWidth <= 0 || lastWidth_ >= 0) return;
  // GTK's own allocation of the text only (this field's would tell the engine of a new
  // width); the real one follows once the field is placed, and at this width it finds
  // the text laid out already.
  set_visible(true);
  int minimum = 0;
  int natural = 0;
  get_preferred_width(minimum, natural);
  Gtk::Allocation allocation(0, 0, std::max(options_.expectedWidth, minimum), 1);
  Gtk::TextView::on_size_allocate(allocation);
  widthAssumed_ = true;
}

EditorTextField::~EditorTextField() {
  g_signal_handler_disconnect(buffer_->gobj(), deleteRange_);
  fillIdle_.disconnect();
  normaliseIdle_.disconnect();
  gutterIdle_.disconnect();
  revealLayout_.disconnect();
}

void EditorTextField::setOptions(Options options) {
  options_ = std::move(options);
  applyStyle();
  // The tags and gutter marks follow the text alone, not the options: the lines keep
  // theirs (tagging a long day again cost as much as loading it).
  retag();
  scheduleGutters();
  assumeExpectedWidth();
}

void EditorTextField::applyStyle() {
  const TextStyle& style = options_.textStyle;
  const double size = style.fontSize * ThemeCss::textScale();
  // GTK 3 has no line height: what the style's height adds to the font's own line (about
  // 1.45 of the size for the CJK face) goes half above and half below each row.
  const int extra = static_cast<int>(std::lround(size * (style.height.value_or(1.45) - 1.45) / 2));
  set_pixels_above_lines(std::max(extra, 0));
  set_pixels_below_lines(std::max(extra, 0));
  set_pixels_inside_wrap(std::max(extra, 0) * 2);
  const std::string css = fmt::format(
      "#editor-text-field, #editor-text-field text, #editor-text-field border {{ background-color: transparent; color: {}; "
      "font-family: \"{}\"; font-size: {:g}px; font-weight: {}; caret-color: {}; }}\n"
      "#editor-text-field text selection {{ background-color: {}; }}\n",
      style.color.toCss(), style.fontFamily, size, style.fontWeight, ZQColors::getColor("primary").toCss(),
      ZQColors::getColor("primary").withOpacity(0.3).toCss());
  // One sheet for the field, loaded again only when it changed: a new style lays out the
  // whole text again.
  if (css != cssText_) {
    cssText_ = css;
    if (!css_) {
      css_ = Gtk::CssProvider::create();
      get_style_context()->add_provider(css_, kFieldCssPriority);
    }
    try {
      css_->load_from_data(css);
    } catch (const Glib::Error& e) {
      Logger::warning("editor", "field style rejected: {}", e.what().raw());
    }
  }
  set_editable(!options_.readonly());
  set_cursor_visible(!options_.readonly());
  gutterFont_ = Pango::FontDescription(fmt::format("{} {:g}px", style.fontFamily, size));
  digitsMeasured_ = false;
}

std::size_t EditorTextField::byteAt(const Gtk::TextBuffer::iterator& at) const {
  // The line's start, then the iterator's byte index in that line.
  std::size_t start = 0;
  for (int line = at.get_line(); line > 0; --line) {
    const void* nl = std::memchr(bufferText_.data() + start, '\n', bufferText_.size() - start);
    if (nl == nullptr) return bufferText_.size();
    start = static_cast<std::size_t>(static_cast<const char*>(nl) - bufferText_.data()) + 1;
  }
  return std::min(start + static_cast<std::size_t>(at.get_line_index()), bufferText_.size());
}

void EditorTextField::onBufferInsert(const Gtk::TextBuffer::iterator& at, const Glib::ustring& text, int bytes) {
  bufferText_.insert(byteAt(at), text.data(), static_cast<std::size_t>(bytes));
}

void EditorTextField::onBufferErase(const Gtk::TextBuffer::iterator& from, const Gtk::TextBuffer::iterator& to) {
  const std::size_t a = byteAt(from);
  const std::size_t b = byteAt(to);
  bufferText_.erase(std::min(a, b), b > a ? b - a : a - b);
}

void EditorTextField::keepMarkupWhole(GtkTextIter* start, GtkTextIter* end) const {
  gtk_text_iter_order(start, end);
  GtkTextTag* tag = hidden_->gobj();
  // Whether `at` stands between two hidden characters.
  auto inside = [tag](const GtkTextIter* at) {
    GtkTextIter before = *at;
    return gtk_text_iter_has_tag(at, tag) && gtk_text_iter_backward_char(&before) && gtk_text_iter_has_tag(&before, tag);
  };
  if (inside(start)) gtk_text_iter_backward_to_tag_toggle(start, tag);
  if (inside(end)) gtk_text_iter_forward_to_tag_toggle(end, tag);
}

void EditorTextField::onBufferChanged() {
  if (applying_) return;
  if (fillIdle_.connected()) {
    // An edit that came in while the text was still being copied, by a way that did not
    // bring in the rest first (a drop, a middle-click paste into the part shown): the
    // buffer's end is still where the fill stopped, so the rest goes there, after the
    // edit, and the caret stays where the edit left it.
    const int insert = buffer_->get_insert()->get_iter().get_offset();
    const int bound = buffer_->get_selection_bound()->get_iter().get_offset();
    fillIdle_.disconnect();
    fillSlice(true);
    applying_ = true;
    buffer_->select_range(buffer_->get_iter_at_offset(insert), buffer_->get_iter_at_offset(bound));
    applying_ = false;
  }
  const int insert = buffer_->get_insert()->get_iter().get_offset();
  const int bound = buffer_->get_selection_bound()->get_iter().get_offset();
  applying_ = true;
  engine_.text().setValue(bufferText_, {bound, insert});
  applying_ = false;
  scheduleNormalise();
  requestCaretReveal();
}

void EditorTextField::scheduleNormalise() {
  if (normaliseIdle_.connected()) return;
  // Ahead of the redraw, so a repaired line is never drawn unrepaired.
  normaliseIdle_ = Glib::signal_idle().connect(
      [this] {
        normalise();
        return false;
      },
      G_PRIORITY_HIGH_IDLE);
}

void EditorTextField::normaliseNow() {
  if (!normaliseIdle_.connected()) return;
  normaliseIdle_.disconnect();
  normalise();
}

void EditorTextField::normalise() {
  if (!preedit_.empty()) {
    normaliseAfterPreedit_ = true;
    return;
  }
  engine_.onTextChanged();
  retag();
  keepCaretOutOfMarkup();
  // In the same turn as the text's own invalidation, so the keystroke's one frame draws
  // the new numbers and boxes too (the gutters read their rows' places when painted).
  relayoutGutters();
  options_.onChanged();
}

void EditorTextField::onControllerChanged() {
  if (applying_) return;
  pushToBuffer();
}

void EditorTextField::pushToBuffer() {
  const std::string& target = engine_.text().text();
  const std::string& current = bufferText_;
  if (current.empty() && target.size() > kFillSliceBytes && !fillIdle_.connected()) {
    // A long text opened: its first slice now, the rest one slice a turn, each after the
    // frame that is due (the text view's own validation follows them).
    filled_ = 0;
    if (fillSlice(false)) {
      fillIdle_ = Glib::signal_idle().connect(
          [this] {
            const bool more = fillSlice(false);
            placeSelection();
            return more;
          },
          GDK_PRIORITY_REDRAW + 1);
    }
    assumeExpectedWidth();
    placeSelection();
    return;
  }
  // A change of the text while it is being copied: the differing middle below brings in
  // the rest as well.
  fillIdle_.disconnect();
  applying_ = true;
  if (current != target) {
    // Only the differing middle is replaced, so marks and the input method's context
    // around an edit stay where they were.
    std::size_t head = 0;
    const std::size_t limit = std::min(current.size(), target.size());
    while (head < limit && current[head] == target[head]) ++head;
    head = charStart(current, head);
    std::size_t tail = 0;
    while (tail < limit - head && current[current.size() - 1 - tail] == target[target.size() - 1 - tail]) ++tail;
    while (tail > 0 && (static_cast<unsigned char>(current[current.size() - tail]) & 0xC0) == 0x80) --tail;
    const int from = chars(std::string_view(current).substr(0, head));
    const int to = chars(std::string_view(current).substr(0, current.size() - tail));
    auto start = buffer_->get_iter_at_offset(from);
    auto end = buffer_->get_iter_at_offset(to);
    auto at = buffer_->erase(start, end);
    buffer_->insert(at, target.substr(head, target.size() - tail - head));
  }
  // Tagged before the caret is placed: placing it lays out the caret's line (GTK asks
  // where the caret shows), and tagging after would throw that layout away, which for a
  // long line costs as much as the whole opening.
  retag();
  relayoutGutters();
  assumeExpectedWidth();
  placeSelection();
  applying_ = false;
}

bool EditorTextField::fillSlice(bool all) {
  // The engine's text stays as it was while filling (a change of it ends the fill through
  // pushToBuffer), and the buffer's end is where the last slice ended, whatever was edited
  // before it.
  const std::string& target = engine_.text().text();
  filled_ = std::min(filled_, target.size());
  std::size_t to = target.size();
  if (!all && target.size() - filled_ > kFillSliceBytes) {
    to = target.find('\n', filled_ + kFillSliceBytes);
    if (to == std::string::npos) to = target.size();
  }
  const bool was = applying_;
  applying_ = true;
  buffer_->insert(buffer_->end(), target.data() + filled_, target.data() + to);
  filled_ = to;
  retag();
  relayoutGutters();
  applying_ = was;
  return filled_ < target.size();
}

void EditorTextField::finishFill() {
  if (!fillIdle_.connected()) return;
  fillIdle_.disconnect();
  fillSlice(true);
  placeSelection();
}

void EditorTextField::placeSelection() {
  const TextSelection sel = engine_.text().selection();
  const int chars = buffer_->get_char_count();
  const int insert = std::min(sel.extentOffset, chars);
  const int bound = std::min(sel.baseOffset, chars);
  // Moving the marks makes GTK ask where the caret shows, which lays out the caret's line:
  // for a long line opened with the caret at its end (where the insert leaves it) that was
  // a layout as costly as the opening, made for nothing.
  if (buffer_->get_insert()->get_iter().get_offset() == insert &&
      buffer_->get_selection_bound()->get_iter().get_offset() == bound) {
    return;
  }
  const bool was = applying_;
  applying_ = true;
  buffer_->select_range(buffer_->get_iter_at_offset(insert), buffer_->get_iter_at_offset(bound));
  applying_ = was;
}

Glib::RefPtr<Gtk::TextTag> EditorTextField::colorTag(std::uint32_t argb) {
  auto found = colorTags_.find(argb);
  if (found != colorTags_.end()) return found->second;
  auto tag = Gtk::TextTag::create();
  tag->property_foreground_rgba() = rgba(Color(argb));
  buffer_->get_tag_table()->add(tag);
  colorTags_.emplace(argb, tag);
  return tag;
}

void EditorTextField::retag() {
  const std::vector<std::string_view> lines = LineEngine::splitLineViews(bufferText_);
  // Only the lines that differ from the last tagging are tagged again; the others keep
  // their tags, marks and gutter marks where they stand.
  std::size_t head = 0;
  while (head < lines.size() && head < taggedLines_.size() && lines[head] == taggedLines_[head]) ++head;
  std::size_t tail = 0;
  while (tail < lines.size() - head && tail < taggedLines_.size() - head &&
         lines[lines.size() - 1 - tail] == taggedLines_[taggedLines_.size() - 1 - tail]) {
    ++tail;
  }
  if (marks_.size() != taggedLines_.size() || gutter_.size() != taggedLines_.size()) {
    head = 0;
    tail = 0;
  }
  const auto first = static_cast<std::ptrdiff_t>(head);
  const auto oldMiddle = static_cast<std::ptrdiff_t>(taggedLines_.size() - head - tail);
  const auto newMiddle = static_cast<std::ptrdiff_t>(lines.size() - head - tail);
  auto splice = [&](auto& v, auto value) {
    v.resize(taggedLines_.size());
    v.erase(v.begin() + first, v.begin() + first + oldMiddle);
    v.insert(v.begin() + first, static_cast<std::size_t>(newMiddle), value);
  };
  splice(marks_, LineMarks{});
  splice(gutter_, std::optional<LineEngine::GutterMark>{});
  taggedLines_.erase(taggedLines_.begin() + first, taggedLines_.begin() + first + oldMiddle);
  taggedLines_.insert(taggedLines_.begin() + first, lines.begin() + first, lines.begin() + first + newMiddle);
  // A line's gutter mark carries its index: the tail's moved.
  for (std::size_t i = lines.size() - tail; i < lines.size(); ++i) {
    if (gutter_[i]) gutter_[i]->line = static_cast<int>(i);
  }
  if (head < lines.size() - tail) {
    // Once over the whole changed stretch: per line, GTK looks for the next tag toggle
    // up to the end of the text, which over a freshly loaded 10,000-line day took seconds.
    auto end = buffer_->get_iter_at_line(static_cast<int>(lines.size() - tail - 1));
    if (!end.ends_line()) end.forward_to_line_end();
    buffer_->remove_all_tags(buffer_->get_iter_at_line(static_cast<int>(head)), end);
  }
  const ZQSpecialTextSpanBuilder builder;
  for (std::size_t i = head; i < lines.size() - tail; ++i) {
    const std::string& line = taggedLines_[i];
    auto start = buffer_->get_iter_at_line(static_cast<int>(i));
    gutter_[i] = LineEngine::gutterMarkOf(static_cast<int>(i), line, engine_.env());
    if (line.empty()) continue;
    // The span builder decides what is hidden markup and how the text looks.
    const std::vector<SpanPiece> pieces = builder.build(line, TextSpanStyle{});
    LineMarks m;
    bool leading = true;
    int at = 0;
    for (const SpanPiece& piece : pieces) {
      const int length = chars(piece.hidden ? piece.actual : piece.text);
      auto from = start;
      from.forward_chars(at);
      auto to = from;
      to.forward_chars(length);
      if (piece.hidden) {
        buffer_->apply_tag(hidden_, from, to);
        if (leading) m.prefix += length;
        m.close += length;
      } else if (length > 0) {
        leading = false;
        m.close = 0;
        if (piece.style.color) buffer_->apply_tag(colorTag(*piece.style.color), from, to);
        if (piece.style.decoration == TextDecoration::lineThrough) buffer_->apply_tag(strike_, from, to);
      }
      at += length;
    }
    // A line of markup alone is hidden whole; its caret room is its start.
    if (leading) m.close = 0;
    marks_[i] = m;
  }
}

void EditorTextField::onMarkSet(const Gtk::TextBuffer::iterator&, const Glib::RefPtr<Gtk::TextBuffer::Mark>& mark) {
  if (applying_) return;
  if (mark != buffer_->get_insert() && mark != buffer_->get_selection_bound()) return;
  keepCaretOutOfMarkup();
  const int insert = buffer_->get_insert()->get_iter().get_offset();
  const int bound = buffer_->get_selection_bound()->get_iter().get_offset();
  applying_ = true;
  engine_.text().setSelection({bound, insert});
  applying_ = false;
}

void EditorTextField::keepCaretOutOfMarkup() {
  if (applying_ || normaliseIdle_.connected() || buffer_->get_has_selection()) return;
  if (marks_.size() != static_cast<std::size_t>(buffer_->get_line_count())) return;
  auto it = buffer_->get_insert()->get_iter();
  const int line = it.get_line();
  const LineMarks& m = marks_[static_cast<std::size_t>(line)];
  if (m.prefix == 0 && m.close == 0) return;
  const int length = chars(taggedLines_[static_cast<std::size_t>(line)]);
  const int offset = it.get_line_offset();
  const int target = std::clamp(offset, m.prefix, std::max(m.prefix, length - m.close));
  if (target == offset) return;
  applying_ = true;
  auto place = buffer_->get_iter_at_line_offset(line, target);
  buffer_->place_cursor(place);
  engine_.text().setSelection(TextSelection::collapsed(place.get_offset()));
  applying_ = false;
}

bool EditorTextField::on_key_press_event(GdkEventKey* event) {
  // A key finds the whole text, the caret where the text has it (Ctrl+End goes to the
  // day's end, not to the end of what was copied so far).
  finishFill();
  // Keys that reach the field in one turn act as the same keys paced: each finds the text
  // normalised, tagged and the caret out of markup, as the key before it left them (else
  // GTK's own Backspace met a line's bare prefix and took its last "]").
  normaliseNow();
  const bool handled = handleKey(event);
  // A key that moved the caret or edited may have taken it out of view.
  if (handled) requestCaretReveal();
  return handled;
}

bool EditorTextField::handleKey(GdkEventKey* event) {
  // While an input method composes, every key is its own (Backspace and Enter edit the
  // composition).
  const auto mods = event->state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK);
  if (preedit_.empty() && mods == GDK_CONTROL_MASK &&
      (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter)) {
    // The keyboard's way to the check boxes: the caret's line (or every selected line) is
    // ticked or reopened as a click on its box would do it.
    const int line = buffer_->get_insert()->get_iter().get_line();
    const auto slot = slotOf(line);
    if (slot && slot->hasCheck) startPulse(line);
    // The engine refuses (with its toast) when the text is read-only.
    engine_.toggleSelectComplete();
    return true;
  }
  const bool plain = mods == 0;
  if (!preedit_.empty() || !plain || options_.readonly() || buffer_->get_has_selection() ||
      normaliseIdle_.connected() || marks_.size() != static_cast<std::size_t>(buffer_->get_line_count())) {
    return Gtk::TextView::on_key_press_event(event);
  }
  const bool backspace = event->keyval == GDK_KEY_BackSpace;
  const bool del = event->keyval == GDK_KEY_Delete || event->keyval == GDK_KEY_KP_Delete;
  if (!backspace && !del) return Gtk::TextView::on_key_press_event(event);
  auto it = buffer_->get_insert()->get_iter();
  const int line = it.get_line();
  const LineMarks& m = marks_[static_cast<std::size_t>(line)];
  const int offset = it.get_line_offset();
  const int length = chars(taggedLines_[static_cast<std::size_t>(line)]);
  if (backspace && m.prefix > 0 && offset == m.prefix) {
    // The hidden prefix goes as one piece: the line keeps its text, loses its markup.
    auto start = buffer_->get_iter_at_line(line);
    buffer_->begin_user_action();
    buffer_->erase(start, it);
    buffer_->end_user_action();
    return true;
  }
  if (del && m.close > 0 && offset == length - m.close) {
    // Delete at the visible end joins the next line; the closing tag stays for
    // normalisation to move.
    auto end = buffer_->get_iter_at_line_offset(line, length);
    if (!end.is_end()) {
      auto next = end;
      next.forward_char();
      buffer_->begin_user_action();
      buffer_->erase(end, next);
      buffer_->end_user_action();
    }
    return true;
  }
  return Gtk::TextView::on_key_press_event(event);
}

void EditorTextField::onPreedit(const std::string& text) {
  preedit_ = text;
  if (preedit_.empty() && normaliseAfterPreedit_) {
    normaliseAfterPreedit_ = false;
    scheduleNormalise();
  }
}

void EditorTextField::onCopy() {
  Gtk::TextIter start;
  Gtk::TextIter end;
  if (!buffer_->get_selection_bounds(start, end)) return;
  // What a cut then deletes: a selection reaching into markup copies it whole.
  keepMarkupWhole(start.gobj(), end.gobj());
  const std::string copied = LineEngine::copyText(buffer_->get_slice(start, end, true).raw(), engine_.env());
  Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD)->set_text(copied);
}

void EditorTextField::onCut() {
  if (!buffer_->get_has_selection()) return;
  onCopy();
  // As GTK's cut deletes: one undoable step, nothing where the text may not change.
  buffer_->erase_selection(true, get_editable());
}

bool EditorTextField::on_focus_in_event(GdkEventFocus* event) {
  focus_.reportFocus(true);
  return Gtk::TextView::on_focus_in_event(event);
}

bool EditorTextField::on_focus_out_event(GdkEventFocus* event) {
  focus_.reportFocus(false);
  return Gtk::TextView::on_focus_out_event(event);
}

void EditorTextField::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::TextView::on_size_allocate(allocation);
  if (allocation.get_width() != lastWidth_) {
    lastWidth_ = allocation.get_width();
    engine_.layoutChanged();
    scheduleGutters();
  }
}

void EditorTextField::requestCaretReveal() {
  if (!has_focus()) return;
  revealCaret_ = true;
  revealHeight_ = -1;
  auto clock = get_frame_clock();
  if (!clock) return;
  // After GTK's own layout handlers, so the field and the scrolled view are sized for the
  // new text when the caret is placed.
  if (!revealLayout_.connected()) {
    revealLayout_ = clock->signal_layout().connect(sigc::mem_fun(*this, &EditorTextField::onLayoutPhase), true);
  }
  clock->request_phase(Gdk::FRAME_CLOCK_PHASE_LAYOUT);
}

void EditorTextField::onLayoutPhase() {
  if (!revealCaret_) return;
  // The caret as it is drawn (the character rectangle of an offset in a line with hidden
  // markup is not where the caret stands).
  Gdk::Rectangle caret;
  Gdk::Rectangle weak;
  get_cursor_locations(buffer_->get_insert()->get_iter(), caret, weak);
  int x = 0;
  int y = 0;
  buffer_to_window_coords(Gtk::TEXT_WINDOW_WIDGET, caret.get_x(), caret.get_y(), x, y);
  // The whole row, with the spacing the style adds above and below it.
  const Gdk::Rectangle row(x, y - get_pixels_above_lines(), std::max(1, caret.get_width()),
                           caret.get_height() + get_pixels_above_lines() + get_pixels_below_lines());
  ScrollReveal::reveal(*this, row, options_.caretMargin);
  // A new line's height is known only once GTK validated it, which sizes the field again
  // on a later frame: the caret is placed again until the field's height holds.
  const int height = get_allocated_height();
  if (height == revealHeight_) {
    revealCaret_ = false;
    return;
  }
  revealHeight_ = height;
  if (auto clock = get_frame_clock()) clock->request_phase(Gdk::FRAME_CLOCK_PHASE_LAYOUT);
}

void EditorTextField::on_unrealize() {
  // The frame clock is the toplevel's: another one may come with the next realisation.
  revealLayout_.disconnect();
  Gtk::TextView::on_unrealize();
}

void EditorTextField::on_style_updated() {
  Gtk::TextView::on_style_updated();
  // The card's first style (taken when it is put on screen) makes GTK lay the text out
  // again. Before the field's first allocation, at the width it was told to expect, the
  // caret's line is laid out here as drawing needs it: GTK keeps that one line's layout,
  // and the allocation's measuring and the first frame's drawing both take it (else a
  // 200,000-character line was laid out once to be measured and again to be drawn).
  if (lastWidth_ < 0 && widthAssumed_) {
    Gdk::Rectangle caret;
    get_iter_location(buffer_->get_insert()->get_iter(), caret);
  }
  digitsMeasured_ = false;
  boxKey_.clear();
  scheduleGutters();
}

void EditorTextField::measureDigits() {
  if (digitsMeasured_) return;
  digitsMeasured_ = true;
  auto layout = create_pango_layout("0");
  layout->set_font_description(gutterFont_);
  Pango::Rectangle ink;
  Pango::Rectangle logical;
  layout->get_pixel_extents(ink, logical);
  digit_ = logical.get_width();
  digitMiddle_ = ink.get_y() + ink.get_height() / 2;
  digitHeight_ = logical.get_height();
}

void EditorTextField::scheduleGutters() {
  if (gutterIdle_.connected()) return;
  // After GTK has validated the new layout of the text.
  gutterIdle_ = Glib::signal_idle().connect(
      [this] {
        relayoutGutters();
        return false;
      },
      G_PRIORITY_DEFAULT_IDLE);
}

void EditorTextField::relayoutGutters() {
  gutterIdle_.disconnect();
  const int lineCount = buffer_->get_line_count();
  if (marks_.size() != static_cast<std::size_t>(lineCount)) retag();
  measureDigits();
  const int leftOffset = static_cast<int>((8 + (options_.todoMode ? 24 : 0)) * scaleFactor);
  const int numberWidth = options_.showIndex ? (decimalDigits(lineCount + options_.eventCount()) + 1) * digit_ : 0;
  int delayChars = 0;
  for (const auto& mark : gutter_) {
    if (mark && !mark->appendDate.empty()) delayChars = std::max(delayChars, chars(mark->appendDate));
  }
  const int left = leftOffset + numberWidth;
  const int right = delayChars > 0 ? (delayChars + 1) * digit_ : 0;
  if (left != leftWidth_) set_border_window_size(Gtk::TEXT_WINDOW_LEFT, left);
  if (right != rightWidth_) set_border_window_size(Gtk::TEXT_WINDOW_RIGHT, right);
  leftWidth_ = left;
  rightWidth_ = right;
  // Lines below an edit moved and a box may have changed: the exposed part is painted
  // again, which is all a side window paints.
  for (auto which : {Gtk::TEXT_WINDOW_LEFT, Gtk::TEXT_WINDOW_RIGHT}) {
    if (auto window = get_window(which)) window->invalidate(false);
  }
}

LineEngine::Layout EditorTextField::readRows() {
  // Every display row of the text, asked for by the engine's readers only.
  finishFill();
  LineEngine::Layout layout;
  layout.lineFirstRow.assign(static_cast<std::size_t>(buffer_->get_line_count()), 0);
  auto row = buffer_->begin();
  for (int guard = 0; guard < 1'000'000; ++guard) {  // a row holds at least one character
    Gdk::Rectangle rect;
    get_iter_location(row, rect);
    if (row.starts_line()) layout.lineFirstRow[static_cast<std::size_t>(row.get_line())] = static_cast<int>(layout.rows.size());
    layout.rows.push_back({static_cast<double>(rect.get_height()), static_cast<double>(rect.get_height())});
    if (!forward_display_line(row)) break;
  }
  return layout;
}

std::optional<EditorTextField::GutterSlot> EditorTextField::slotOf(int line) const {
  if (line < 0 || static_cast<std::size_t>(line) >= gutter_.size() || marks_.size() != gutter_.size()) {
    return std::nullopt;
  }
  const auto& mark = gutter_[static_cast<std::size_t>(line)];
  if (!mark) return std::nullopt;
  // The line's first row. A line less than two rows of the face tall is one row, placed
  // from the line heights GTK keeps; only a wrapped line is laid out again to find its
  // first row (GTK keeps the layout of one line only, so asking every drawn line for its
  // rows shaped each of them a second time per frame).
  int lineY = 0;
  int lineHeight = 0;
  get_line_yrange(buffer_->get_iter_at_line(line), lineY, lineHeight);
  const int above = get_pixels_above_lines();
  Gdk::Rectangle rect(0, lineY + above, 0, lineHeight - above - get_pixels_below_lines());
  if (digitHeight_ <= 0 || rect.get_height() >= 2 * digitHeight_) {
    get_iter_location(buffer_->get_iter_at_line_offset(line, marks_[static_cast<std::size_t>(line)].prefix), rect);
  }
  int x = 0;
  int y = 0;
  buffer_to_window_coords(Gtk::TEXT_WINDOW_WIDGET, 0, rect.get_y(), x, y);
  GutterSlot slot;
  slot.line = line;
  slot.y = y - get_pixels_above_lines();
  slot.height = rect.get_height() + get_pixels_above_lines() + get_pixels_below_lines();
  if (options_.showIndex) slot.number = std::to_string(line + 1 + options_.eventCount()) + ".";
  if (options_.todoMode) {
    const double boxSize = (options_.textStyle.fontSize + 4) * ThemeCss::textScale();
    slot.hasCheck = true;
    slot.checked = mark->completed;
    // The box sits on the middle of the digits, not of the row: the CJK face's row reaches
    // far below Latin text.
    slot.checkX = static_cast<int>(std::max(boxSize / 2, 16 * scaleFactor));
    slot.checkY = y + digitMiddle_;
  }
  slot.delay = mark->appendDate;
  return slot;
}

std::vector<EditorTextField::GutterSlot> EditorTextField::gutterSlots() const {
  std::vector<GutterSlot> out;
  for (int i = 0; i < static_cast<int>(gutter_.size()); ++i) {
    if (auto slot = slotOf(i)) out.push_back(std::move(*slot));
  }
  return out;
}

bool EditorTextField::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const bool handled = Gtk::TextView::on_draw(cr);
  bool leftPainted = false;
  for (auto which : {Gtk::TEXT_WINDOW_LEFT, Gtk::TEXT_WINDOW_RIGHT}) {
    auto window = get_window(which);
    if (!window || !gtk_cairo_should_draw_window(cr->cobj(), window->gobj())) continue;
    cr->save();
    gtk_cairo_transform_to_window(cr->cobj(), GTK_WIDGET(gobj()), window->gobj());
    paintGutter(cr, which);
    cr->restore();
    leftPainted = leftPainted || which == Gtk::TEXT_WINDOW_LEFT;
  }
  if (leftPainted) gutterPainted_.emit();
  return handled;
}

void EditorTextField::paintGutter(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::TextWindowType which) {
  if (marks_.size() != gutter_.size() || gutter_.size() != static_cast<std::size_t>(buffer_->get_line_count())) return;
  measureDigits();
  double x1 = 0;
  double y1 = 0;
  double x2 = 0;
  double y2 = 0;
  cr->get_clip_extents(x1, y1, x2, y2);
  // Window to widget coordinates: slots are kept in the latter.
  int wx = 0;
  int wy = 0;
  get_window(which)->get_position(wx, wy);
  const double boxSize = (options_.textStyle.fontSize + 4) * ThemeCss::textScale();
  // Rows a box or a number may reach into from the line above or below.
  const int reach = static_cast<int>(boxSize) + get_pixels_above_lines() + get_pixels_below_lines();
  int bx = 0;
  int top = 0;
  int bottom = 0;
  window_to_buffer_coords(which, 0, static_cast<int>(std::floor(y1)) - reach, bx, top);
  window_to_buffer_coords(which, 0, static_cast<int>(std::ceil(y2)) + reach, bx, bottom);
  Gtk::TextIter it;
  int lineTop = 0;
  get_line_at_y(it, std::max(top, 0), lineTop);
  const TextStyle& style = options_.textStyle;
  const int leftOffset = static_cast<int>((8 + (options_.todoMode ? 24 : 0)) * scaleFactor);
  auto layout = create_pango_layout("");
  layout->set_font_description(gutterFont_);
  auto paintText = [&](const std::string& text, Color color, int x, const GutterSlot& slot) {
    layout->set_text(text);
    int w = 0;
    int h = 0;
    layout->get_pixel_size(w, h);
    cr->set_source_rgba(color.red() / 255.0, color.green() / 255.0, color.blue() / 255.0, color.opacity());
    cr->move_to(x, slot.y - wy + (slot.height - h) / 2);
    layout->show_in_cairo_context(cr);
    cr->begin_new_path();
  };
  // Bounded by the exposed height: a row is at least a pixel tall.
  for (int guard = 0; guard <= bottom - top + 1; ++guard) {
    int y = 0;
    int height = 0;
    get_line_yrange(it, y, height);
    if (y > bottom) break;
    if (auto slot = slotOf(it.get_line())) {
      if (which == Gtk::TEXT_WINDOW_LEFT) {
        if (slot->hasCheck && slot->line == pulseLine_) {
          ZQRadioBox::paint(cr, slot->checkX - wx, slot->checkY - wy, boxSize, ZQRadioBox::scaleAt(pulse_),
                            slot->checked);
        } else if (slot->hasCheck) {
          paintBox(cr, slot->checkX - wx, slot->checkY - wy, boxSize, slot->checked);
        }
        if (!slot->number.empty()) paintText(slot->number, style.color, leftOffset, *slot);
      } else if (!slot->delay.empty()) {
        const auto& mark = gutter_[static_cast<std::size_t>(slot->line)];
        paintText(slot->delay, mark->color ? Color(*mark->color) : style.color, 0, *slot);
      }
    }
    if (!it.forward_line()) break;
  }
}

void EditorTextField::paintBox(const Cairo::RefPtr<Cairo::Context>& cr, int cx, int cy, double size, bool checked) {
  // Boxes at rest look alike: each look is drawn once and copied, as stroking a dozen
  // circles per frame cost more than the text around them. Centres are whole pixels, so
  // the copy matches what drawing in place gives.
  const std::string key = fmt::format("{}|{}|{}", size, ZQColors::getColor("primary").value(),
                                      ZQColors::getColor("subtitleText").value());
  if (key != boxKey_) {
    boxKey_ = key;
    boxImages_[0].clear();
    boxImages_[1].clear();
  }
  // The ticked box's shadow reaches 5 beyond its edge and 3 below it.
  const int half = static_cast<int>(std::ceil(size / 2)) + 10;
  auto& image = boxImages_[checked ? 1 : 0];
  if (!image) {
    image = Cairo::Surface::create(cr->get_target(), Cairo::CONTENT_COLOR_ALPHA, 2 * half, 2 * half);
    auto painter = Cairo::Context::create(image);
    ZQRadioBox::paint(painter, half, half, size, ZQRadioBox::scaleAt(1), checked);
  }
  cr->save();
  cr->set_source(image, cx - half, cy - half);
  cr->rectangle(cx - half, cy - half, 2 * half, 2 * half);
  cr->fill();
  cr->restore();
}

std::optional<int> EditorTextField::checkAt(double x, double y) const {
  if (!options_.todoMode) return std::nullopt;
  auto left = get_window(Gtk::TEXT_WINDOW_LEFT);
  if (!left) return std::nullopt;
  int wx = 0;
  int wy = 0;
  left->get_position(wx, wy);
  int bx = 0;
  int by = 0;
  window_to_buffer_coords(Gtk::TEXT_WINDOW_LEFT, static_cast<int>(x), static_cast<int>(y), bx, by);
  Gtk::TextIter it;
  int lineTop = 0;
  get_line_at_y(it, by, lineTop);
  const auto slot = slotOf(it.get_line());
  if (!slot || !slot->hasCheck) return std::nullopt;
  // The box's own square and a few pixels around it, as the box widget took clicks.
  const double half = (options_.textStyle.fontSize + 4) * ThemeCss::textScale() / 2 + 4 * scaleFactor;
  if (std::abs(x + wx - slot->checkX) > half || std::abs(y + wy - slot->checkY) > half) return std::nullopt;
  return slot->line;
}

void EditorTextField::startPulse(int line) {
  pulseLine_ = line;
  pulse_ = 0;
  pulseStart_ = 0;
  if (pulseTick_ == 0) pulseTick_ = add_tick_callback(sigc::mem_fun(*this, &EditorTextField::onPulseTick));
}

bool EditorTextField::on_button_press_event(GdkEventButton* event) {
  auto left = get_window(Gtk::TEXT_WINDOW_LEFT);
  if (event->type == GDK_BUTTON_PRESS && event->button == GDK_BUTTON_PRIMARY && left && event->window == left->gobj()) {
    if (const auto line = checkAt(event->x, event->y)) {
      const auto& mark = gutter_[static_cast<std::size_t>(*line)];
      startPulse(*line);
      // The engine refuses (with its toast) when the text is read-only.
      engine_.toggleComplete(*line, !mark->completed);
      return true;
    }
  }
  return Gtk::TextView::on_button_press_event(event);
}

bool EditorTextField::onPulseTick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
  const gint64 now = clock->get_frame_time();
  if (pulseStart_ == 0) pulseStart_ = now;
  pulse_ = std::min(1.0, static_cast<double>(now - pulseStart_) / 1000.0 / ZQRadioBox::kPulseMs);
  if (auto left = get_window(Gtk::TEXT_WINDOW_LEFT)) left->invalidate(false);
  if (pulse_ < 1) return true;
  pulseTick_ = 0;
  pulseLine_ = -1;
  return false;
}

}  // namespace moravin
