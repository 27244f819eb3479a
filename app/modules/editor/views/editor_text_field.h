// The multi-line field of the markup editors. Its buffer holds the stored line markup
// itself: each line's markup prefix and closing tag sit under an invisible tag, the text
// is coloured or struck through by its line. Every edit reaches the line engine, which
// normalises the text on a later turn (never inside GTK's insert or delete handlers, and
// not while an input method composes; a key finds the last edit normalised). The caret
// never rests inside hidden markup, and no edit removes part of it; Backspace at a line's
// visible start removes the prefix as one piece, a second one joins the lines. Gutters in
// the side windows show a check box, the line number and the delay date on the first row
// of each non-empty line; they are painted for the exposed rows only
// (a widget per line made every keystroke in a long day cost tens of milliseconds), and a
// click on a painted box toggles its line. The cards hold the field in a NestedScroller
// inside their scrolled column: after an edit or a caret move by key it scrolls both so
// the caret's row shows. A long text given to an empty field is copied in by slices of
// lines, one slice per main-loop turn, so opening a big day never holds the window for
// long; the engine keeps the whole text meanwhile, and any input, a read of the rows or a
// change of the text brings in the rest first. UI thread.
#pragma once

#include <gtkmm/cssprovider.h>
#include <gtkmm/textview.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/focus_node.h"
#include "framework/lifetime.h"
#include "modules/editor/controllers/line_engine.h"
#include "res/theme/text_style.h"

namespace moravin {

class EditorTextField final : public Gtk::TextView {
 public:
  struct Options {
    TextStyle textStyle;
    // How many events stand above the text: the lines are numbered after them.
    std::function<int()> eventCount = [] { return 0; };
    // Whether the text may be changed now.
    std::function<bool()> readonly = [] { return false; };
    bool todoMode = true;   // check-box gutter
    bool showIndex = false;  // number gutter
    // After each change of the text has been handled.
    std::function<void()> onChanged = [] {};
    // Kept between the caret's row and the edges of the enclosing scrolled view when the
    // caret is scrolled into view (room for what the view draws over its edges).
    int caretMargin = 0;
    // The width the field will most likely be given, 0 when unknown. Until its first
    // allocation GTK lays the text out one character wide, which for a long line means
    // thousands of rows laid out over and over (minutes for a line of 200,000 characters)
    // whenever the caret's place is asked for; with this width it is laid out as shown.
    int expectedWidth = 0;
  };

  // What a gutter shows for one line, for tests and the benchmark.
  struct GutterSlot {
    int line = 0;
    int y = 0;            // top of the line's first row, widget coordinates
    int height = 0;       // of that row, spacing included
    std::string number;   // "" without the number gutter
    bool hasCheck = false;
    bool checked = false;
    int checkX = 0;       // the box's centre, widget coordinates
    int checkY = 0;
    std::string delay;
  };

  // `engine` and `focus` outlive the field.
  EditorTextField(LineEngine& engine, FocusNode& focus, Options options);
  ~EditorTextField() override;

  // Re-reads options that depend on settings and theme.
  void setOptions(Options options);
  // Sizes the gutters for the current lines and repaints them (done with each change of
  // the text; after a change of options, style or width on an idle).
  void relayoutGutters();
  // The gutters of every line as they are painted.
  [[nodiscard]] std::vector<GutterSlot> gutterSlots() const;
  [[nodiscard]] int leftInset() const { return leftWidth_; }
  // The space a holder leaves under the field, px (the field has no bottom margin).
  [[nodiscard]] static int spaceBelow();
  [[nodiscard]] const std::string& preedit() const { return preedit_; }
  // Normalisation waiting for its turn (or for a composition to end).
  [[nodiscard]] bool normalisePending() const { return normaliseIdle_.connected() || normaliseAfterPreedit_; }
  // Part of the text is still to be copied into the buffer.
  [[nodiscard]] bool filling() const { return fillIdle_.connected(); }
  // Emitted after the left gutter (boxes and numbers) was painted on screen.
  [[nodiscard]] sigc::signal<void()>& signalGutterPainted() { return gutterPainted_; }

 protected:
  bool on_key_press_event(GdkEventKey* event) override;
  bool on_focus_in_event(GdkEventFocus* event) override;
  bool on_focus_out_event(GdkEventFocus* event) override;
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void on_style_updated() override;
  void on_unrealize() override;

 private:
  struct LineMarks {
    int prefix = 0;  // hidden characters at the start
    int close = 0;   // hidden characters at the end
  };

  void applyStyle();
  // Lays the text out at options_.expectedWidth until the field has its own width.
  void assumeExpectedWidth();
  // Keep `bufferText_` in step with the buffer's edits.
  void onBufferInsert(const Gtk::TextBuffer::iterator& at, const Glib::ustring& text, int bytes);
  void onBufferErase(const Gtk::TextBuffer::iterator& from, const Gtk::TextBuffer::iterator& to);
  // The byte offset of `at` in `bufferText_`.
  [[nodiscard]] std::size_t byteAt(const Gtk::TextBuffer::iterator& at) const;
  void onBufferChanged();
  void onMarkSet(const Gtk::TextBuffer::iterator& where, const Glib::RefPtr<Gtk::TextBuffer::Mark>& mark);
  void onControllerChanged();
  void pushToBuffer();
  // Copies the next slice of the engine's text (all of the rest with `all`) to the end of
  // the buffer and tags it. True while more is to come.
  bool fillSlice(bool all);
  // Brings in the rest of a fill now, the caret where the engine has it.
  void finishFill();
  // The engine's selection in the buffer, clamped to what the buffer holds.
  void placeSelection();
  void scheduleNormalise();
  // The normalisation waiting for its turn, run now.
  void normaliseNow();
  void normalise();
  // Widens `start`..`end` where it reaches into hidden markup (a stretch of it: a line's
  // prefix, its closing tag, a line of markup alone) to the whole stretch: whatever key,
  // cut or commit deletes, and whatever is copied, takes markup whole or leaves it whole.
  void keepMarkupWhole(GtkTextIter* start, GtkTextIter* end) const;
  void retag();
  void keepCaretOutOfMarkup();
  bool handleKey(GdkEventKey* event);
  // Scrolls the caret's row into view once the text is laid out again.
  void requestCaretReveal();
  void onLayoutPhase();
  void scheduleGutters();
  // The gutter of `line` with positions in widget coordinates; none for an empty line.
  [[nodiscard]] std::optional<GutterSlot> slotOf(int line) const;
  void paintGutter(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::TextWindowType which);
  // A check box at rest, centred on (cx, cy) of `cr`.
  void paintBox(const Cairo::RefPtr<Cairo::Context>& cr, int cx, int cy, double size, bool checked);
  // The line whose check box is under (x, y) of the left window.
  [[nodiscard]] std::optional<int> checkAt(double x, double y) const;
  bool onPulseTick(const Glib::RefPtr<Gdk::FrameClock>& clock);
  // The press pulse of line `line`'s box.
  void startPulse(int line);
  void measureDigits();
  [[nodiscard]] LineEngine::Layout readRows();
  // The selection's lines to the clipboard in their copy form (without ids).
  void onCopy();
  // The same copy, then the selection deleted.
  void onCut();
  void onPreedit(const std::string& text);
  [[nodiscard]] Glib::RefPtr<Gtk::TextTag> colorTag(std::uint32_t argb);

  LineEngine& engine_;
  FocusNode& focus_;
  Options options_;
  Glib::RefPtr<Gtk::TextBuffer> buffer_;
  Glib::RefPtr<Gtk::CssProvider> css_;
  std::string cssText_;  // what css_ holds
  Glib::RefPtr<Gtk::TextTag> hidden_;
  Glib::RefPtr<Gtk::TextTag> strike_;
  std::map<std::uint32_t, Glib::RefPtr<Gtk::TextTag>> colorTags_;
  // What the buffer holds, edited along with it from the insert and erase signals: a
  // keystroke in a long day copies nothing out of the buffer.
  std::string bufferText_;
  std::vector<std::string> taggedLines_;
  std::vector<LineMarks> marks_;
  std::vector<std::optional<LineEngine::GutterMark>> gutter_;  // by line, as tagged
  std::string preedit_;
  bool applying_ = false;  // the field writes the buffer or the controller itself
  bool normaliseAfterPreedit_ = false;
  gulong deleteRange_ = 0;  // the buffer's handler of keepMarkupWhole
  sigc::connection normaliseIdle_;
  sigc::connection fillIdle_;
  // How much of the engine's text (bytes) the buffer holds while filling.
  std::size_t filled_ = 0;
  sigc::connection gutterIdle_;
  sigc::connection focusOnMap_;
  sigc::connection revealLayout_;
  bool revealCaret_ = false;
  int revealHeight_ = -1;  // the field's height at the last reveal of this request
  int leftWidth_ = 0;
  int rightWidth_ = 0;
  int lastWidth_ = -1;
  bool widthAssumed_ = false;  // the text is laid out at options_.expectedWidth
  // The digits' width and the middle of their ink below a row's top, of the gutter font.
  int digit_ = 0;
  int digitMiddle_ = 0;
  int digitHeight_ = 0;  // one row of the face, 0 until measured
  bool digitsMeasured_ = false;
  Pango::FontDescription gutterFont_;
  // The box at rest, unticked and ticked, drawn for `boxKey_` (size and colours).
  Cairo::RefPtr<Cairo::Surface> boxImages_[2];
  std::string boxKey_;
  // The box just clicked plays its press pulse.
  int pulseLine_ = -1;
  sigc::signal<void()> gutterPainted_;
  double pulse_ = 1;
  gint64 pulseStart_ = 0;
  guint pulseTick_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  Lifetime lifetime_;
};

}  // namespace moravin
