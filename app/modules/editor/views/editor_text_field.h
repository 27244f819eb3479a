// The multi-line field of the markup editors. Its buffer holds the stored line markup
// itself: each line's markup prefix and closing tag sit under an invisible tag, the text
// is coloured or struck through by its line. Every edit reaches the line engine, which
// normalises the text on a later turn (never inside GTK's insert or delete handlers, and
// not while an input method composes). The caret never rests inside hidden markup;
// Backspace at a line's visible start removes the prefix as one piece, a second one joins
// the lines. Gutters in the side windows show a check box, the line number and the delay
// date on the first row of each non-empty line. UI thread.
#pragma once

#include <gtkmm/label.h>
#include <gtkmm/textview.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/focus_node.h"
#include "framework/lifetime.h"
#include "modules/editor/controllers/line_engine.h"
#include "res/theme/text_style.h"

namespace moravin {

class ZQRadioBox;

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
  };

  // What a gutter shows for one line, for tests and the benchmark.
  struct GutterSlot {
    int line = 0;
    int y = 0;            // top of the line's first row, widget coordinates
    std::string number;   // "" without the number gutter
    bool hasCheck = false;
    bool checked = false;
    std::string delay;
  };

  // `engine` and `focus` outlive the field.
  EditorTextField(LineEngine& engine, FocusNode& focus, Options options);
  ~EditorTextField() override;

  // Re-reads options that depend on settings and theme.
  void setOptions(Options options);
  // Lays the gutters out now (normally done on an idle after the text's layout).
  void relayoutGutters();
  [[nodiscard]] std::vector<GutterSlot> gutterSlots() const;
  [[nodiscard]] int leftInset() const { return leftWidth_; }
  [[nodiscard]] const std::string& preedit() const { return preedit_; }
  // Normalisation waiting for its turn (or for a composition to end).
  [[nodiscard]] bool normalisePending() const { return normaliseIdle_.connected() || normaliseAfterPreedit_; }

 protected:
  bool on_key_press_event(GdkEventKey* event) override;
  bool on_focus_in_event(GdkEventFocus* event) override;
  bool on_focus_out_event(GdkEventFocus* event) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  struct LabelState {
    std::string markup;
    int width = -1;
    int height = -1;
    int x = -1;
    int y = -1;
    bool shown = false;
  };
  void setLabel(Gtk::Label& label, std::vector<LabelState>& states, std::size_t k, const std::string& markup,
                int width, int height, int x, int y);

  struct LineMarks {
    int prefix = 0;  // hidden characters at the start
    int close = 0;   // hidden characters at the end
  };

  void applyStyle();
  void onBufferChanged();
  void onMarkSet(const Gtk::TextBuffer::iterator& where, const Glib::RefPtr<Gtk::TextBuffer::Mark>& mark);
  void onControllerChanged();
  void pushToBuffer();
  void scheduleNormalise();
  void normalise();
  void retag();
  void keepCaretOutOfMarkup();
  void scheduleGutters();
  void onCopy();
  void onPreedit(const std::string& text);
  [[nodiscard]] Glib::RefPtr<Gtk::TextTag> colorTag(std::uint32_t argb);
  [[nodiscard]] int digitWidth();

  LineEngine& engine_;
  FocusNode& focus_;
  Options options_;
  Glib::RefPtr<Gtk::TextBuffer> buffer_;
  Glib::RefPtr<Gtk::TextTag> hidden_;
  Glib::RefPtr<Gtk::TextTag> strike_;
  std::map<std::uint32_t, Glib::RefPtr<Gtk::TextTag>> colorTags_;
  std::vector<std::string> taggedLines_;
  std::vector<LineMarks> marks_;
  std::string preedit_;
  bool applying_ = false;  // the field writes the buffer or the controller itself
  bool normaliseAfterPreedit_ = false;
  sigc::connection normaliseIdle_;
  sigc::connection gutterIdle_;
  sigc::connection focusOnMap_;
  int leftWidth_ = 0;
  int rightWidth_ = 0;
  int lastWidth_ = -1;

  // Gutter widgets, reused from one layout to the next.
  std::vector<ZQRadioBox*> checks_;
  std::vector<bool> checkState_;
  std::vector<int> checkLine_;
  std::vector<Gtk::Label*> numbers_;
  std::vector<Gtk::Label*> delays_;
  std::vector<GutterSlot> slots_;
  std::vector<LabelState> numberState_;
  std::vector<LabelState> delayState_;
  std::vector<int> checkY_;
  Lifetime lifetime_;
};

}  // namespace moravin
