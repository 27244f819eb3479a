// The note editor: one note's title and its body of markup lines (edited through the line
// engine), its card and text colours, and the tools of its bottom bar. Saving formats the
// body against the stored one and writes the note only when title, body or colours
// changed; a new note with nothing in it is dropped. A change notification of the notes
// merges the stored note into the open one only when that note itself changed, and never
// loses typing. Registered by type while its page lives. No GTK; UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "framework/focus_node.h"
#include "framework/registry.h"
#include "framework/text_editing_controller.h"
#include "modules/editor/controllers/editor_save.h"
#include "modules/editor/controllers/line_editor_controller.h"
#include "modules/editor/controllers/line_engine.h"
#include "services/calendar/usermodel/note_table.h"

namespace moravin {

class NoteEditorController final : public LineEditorController, public Registered<NoteEditorController> {
 public:
  struct Deps {
    // The version history of a note; `closed(true)` after a version was restored.
    std::function<void(const std::string& uniqueId, std::function<void(bool restored)> closed)> openHistory;
    // The route parameter "uniqueId", when the page was opened by a route.
    std::function<std::string()> routeUniqueId;
  };

  static constexpr int kCardSize = 400;        // times scaleFactor
  static constexpr int kTitleMaxLength = 32;   // characters
  static constexpr int kFontSizeOverCell = 3;  // body size over the cell text size

  explicit NoteEditorController(std::string uniqueId = {}, Deps deps = {});

  // The program is about to end, or a click outside the card: the open note editor, if
  // any, saves first. False when its write failed (the card stays open).
  static bool saveOpenEditor();

  // Loads the note (else the route's); with `merge` the stored body is merged into the
  // open one instead of replacing it.
  void parseParams(const std::string& uniqueId, bool merge = false);
  // Stores the note when it changed and asks for a note sync; a new note with nothing in
  // it is dropped. False only when the write failed: the warning was shown, the title,
  // body and colours stay open as typed and the next save tries again.
  bool saveData();
  // A card colour pair from the palette; none gives back the theme's colours.
  void toggleBgColor(std::optional<std::uint32_t> background, std::optional<std::uint32_t> text);
  // The open note is saved, then its history opens; a restore reloads the editor. When
  // the save fails the history stays closed: a restore would replace the unsaved text.
  void history();

  // The id of the note being edited ("" for a new note not yet stored).
  [[nodiscard]] std::string noteId() const;
  [[nodiscard]] const std::shared_ptr<NoteTable>& noteTable() const { return noteTable_; }
  // Card colour; none stands for the theme's "cardBg".
  [[nodiscard]] std::optional<std::uint32_t> noteColor() const { return noteColor_; }
  // Text colour of title and body; none for the theme's own.
  [[nodiscard]] std::optional<std::uint32_t> noteTextColor() const { return noteTextColor_; }
  [[nodiscard]] int fontSize() const { return fontSize_; }
  [[nodiscard]] const std::string& contentText() const { return contentText_; }
  [[nodiscard]] TextEditingController& titleController() { return *title_; }
  [[nodiscard]] const std::shared_ptr<TextEditingController>& titleHolder() const { return title_; }
  [[nodiscard]] const std::shared_ptr<FocusNode>& titleFocusNode() const { return titleFocus_; }
  [[nodiscard]] TextEditingController& contentController() { return content_; }
  [[nodiscard]] FocusNode& contentFocusNode() { return contentFocus_; }
  [[nodiscard]] LineEngine& engine() { return engine_; }

 protected:
  void onInit() override;

 private:
  // What the open editor last took from the store: later notifications compare with it.
  struct Loaded {
    std::string title;
    std::string body;  // the stored body as text (before formatting)
    std::string info;  // nt_info as stored
    std::optional<std::uint32_t> bg;
    std::optional<std::uint32_t> text;
    bool operator==(const Loaded&) const = default;
  };

  // A write that did not reach the disk: logged and shown; returns false.
  bool failed();
  void onNotesChanged();
  void onSettingsChanged() override;
  void readFontSize();
  [[nodiscard]] std::shared_ptr<NoteTable> storedNote() const;
  [[nodiscard]] static Loaded loadedOf(const NoteTable& note);

  std::string uniqueId_;
  Deps deps_;
  std::shared_ptr<NoteTable> noteTable_;
  std::optional<std::uint32_t> noteColor_;
  std::optional<std::uint32_t> noteTextColor_;
  std::string contentText_;
  int fontSize_ = 14 + kFontSizeOverCell;
  std::shared_ptr<TextEditingController> title_ = std::make_shared<TextEditingController>();
  std::shared_ptr<FocusNode> titleFocus_ = std::make_shared<FocusNode>();
  TextEditingController content_;
  FocusNode contentFocus_;
  LineEngine engine_;
  Loaded loaded_;
  EditorSave save_;
};

}  // namespace moravin
