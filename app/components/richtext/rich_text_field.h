// A multi-line field over the caller's text holder that shows marked-up lines through a
// span builder: markup stretches are hidden (invisible, never holding the caret, deleted
// whole when a deletion touches them), completed lines struck through and faded, coloured
// lines in their colour. It tells the row of any offset for the editors' gutters. With a
// context-menu builder its menu is built from the field's entries, else the toolkit's own
// menu shows. UI thread.
#pragma once

#include <gtkmm/textview.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "components/menu/zq_text_selection_toolbar.h"
#include "components/richtext/zq_special_text_span_builder.h"
#include "framework/focus_node.h"
#include "framework/lifetime.h"
#include "framework/text_editing_controller.h"

namespace moravin {

class RichTextField;

using RichContextMenuBuilder = std::function<ZQTextSelectionToolbar(RichTextField&, TextMenuAnchors)>;

struct RichTextFieldOptions {
  TextSpanStyle baseStyle;
  std::shared_ptr<ZQSpecialTextSpanBuilder> spanBuilder;  // none: the text as it stands
  RichContextMenuBuilder contextMenuBuilder;              // none: the toolkit's own menu
};

class RichTextField final : public Gtk::TextView {
 public:
  struct Row {
    int y = 0, height = 0;  // in buffer coordinates
  };
  struct Range {
    int start = 0, end = 0;  // characters [start, end)
    bool operator==(const Range&) const = default;
  };

  RichTextField(std::shared_ptr<TextEditingController> controller, std::shared_ptr<FocusNode> focusNode,
                RichTextFieldOptions options);
  ~RichTextField() override;

  [[nodiscard]] TextEditingController& controller() { return *controller_; }
  // The row of the line holding character `offset` (clamped to the text).
  [[nodiscard]] Row rowOf(int offset);
  // The pieces the field shows now and the ranges of its hidden ones.
  [[nodiscard]] const std::vector<SpanPiece>& pieces() const { return pieces_; }
  [[nodiscard]] std::vector<Range> hiddenRanges() const;
  // The ranges the buffer's hidden tag covers (what the user sees hidden).
  [[nodiscard]] std::vector<Range> taggedHiddenRanges() const;
  // What the field offers for its selection and clipboard, in its order.
  [[nodiscard]] std::vector<TextMenuEntry> contextMenuEntries();

 private:
  static void onDeleteRange(GtkTextBuffer* buffer, GtkTextIter* start, GtkTextIter* end, gpointer self);
  // Builds the pieces of the whole text and tags the buffer with them: all of it, or
  // (after an edit, which leaves the tags outside it in place) only the pieces that
  // differ from the ones shown before.
  void restyle(bool onlyChanged = false);
  void tagPieces(std::size_t first, std::size_t last, Gtk::TextIter from);
  void bufferToController();
  void controllerToBuffer();
  void keepCaretOutOfHidden();
  bool showContextMenu(int x, int y);
  Glib::RefPtr<Gtk::TextTag> styleTag(const TextSpanStyle& style);

  std::shared_ptr<TextEditingController> controller_;
  std::shared_ptr<FocusNode> focusNode_;
  RichTextFieldOptions options_;
  std::vector<SpanPiece> pieces_;
  Glib::RefPtr<Gtk::TextTag> hiddenTag_;
  std::map<std::string, Glib::RefPtr<Gtk::TextTag>> styleTags_;
  bool syncing_ = false;
  bool snapping_ = false;
  gulong deleteHandler_ = 0;
  Lifetime lifetime_;
};

// The day editor's menu: the rich field's own entries.
[[nodiscard]] ZQTextSelectionToolbar ExtendedContextMenuBuilder(RichTextField& field, TextMenuAnchors anchors);

}  // namespace moravin
