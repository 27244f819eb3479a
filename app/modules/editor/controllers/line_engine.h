// The editing rules shared by the day and note editors over one text of stored markup
// lines (the field's buffer holds the markup itself, hidden on screen): normalisation
// after every change with its caret rules, lines selected by the caret, line transforms
// that keep the caret in place, the completion and colour toggles, the delayed sort of
// completed lines, the save format and the copy form. Offsets are characters. The field
// that shows the text tells which visual row each line starts on, when asked; the engine
// keeps no layout of its own. No GTK; UI thread.
#pragma once

#include <sigc++/signal.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/lifetime.h"
#include "framework/text_editing_controller.h"
#include "utils/markdown/mark_down.h"
#include "utils/markdown/mark_down_env.h"

namespace moravin {

class LineEngine final {
 public:
  // What the engine needs of its editor and of the application.
  struct Hooks {
    std::function<bool()> isReadonly = [] { return false; };
    std::function<void()> warnReadonly = [] {};
    // A line became completed: haptic pulse and completion tone.
    std::function<void()> playComplete = [] {};
    // Completed lines move to the end after a toggle.
    std::function<bool()> completeSort = [] { return false; };
    // Runs `sort` (that move) later; unset: kSortDelayMs later on the main loop, the
    // timer held by the engine's lifetime. Tests hold the sort here to type meanwhile.
    std::function<void(std::function<void()> sort)> deferSort;
    // The stored text the open one was loaded from (what a line's content was before
    // this opening); "" when unknown.
    std::function<std::string()> loaded = [] { return std::string(); };
  };

  // One visual row of the laid-out text.
  struct Row {
    double height = 0;
    double baseline = 0;
  };

  // What the gutters show on the first row of a non-empty line.
  struct GutterMark {
    int line = 0;
    bool completed = false;
    std::optional<std::uint32_t> color;
    std::string appendDate;  // "M-d" or ""
  };

  // The laid-out text: its visual rows and the row on which each line begins.
  struct Layout {
    std::vector<Row> rows;
    std::vector<int> lineFirstRow;
  };

  using Transform = std::function<MarkDown(const std::string& line)>;

  static constexpr unsigned kSortDelayMs = 200;

  // `text` and `lifetime` outlive the engine; the sort timer is held by `lifetime`.
  LineEngine(TextEditingController& text, Lifetime& lifetime, Hooks hooks,
             const MarkDownEnv& env = MarkDownEnv::global());
  LineEngine(const LineEngine&) = delete;
  LineEngine& operator=(const LineEngine&) = delete;

  // Emitted after every change the engine makes or accepts: the editor rebuilds.
  [[nodiscard]] sigc::signal<void()>& signalUpdate() { return update_; }

  // The field's text changed to what the controller now holds: normalise it.
  void onTextChanged();
  // Sets the normalised text `n` and places the caret by the change in line count.
  void replaceAll(const std::string& n);
  // Re-reads lines and their start offsets from the text (only the changed lines).
  void dealContentTextChanged();
  // Where the rows come from. They are read only when asked for: walking every row of a
  // long text on each keystroke would cost more than the keystroke.
  void setLayoutSource(std::function<Layout()> source);
  // The rows read last are stale (the text or the field's width changed).
  void layoutChanged() { layoutValid_ = false; }

  // Merges `theirs`, a newer stored version of the text, into the open text, both taken
  // as made from `loaded`, the stored text the open one was loaded from: a line left as
  // loaded takes theirs' version or deletion, a line changed on both keeps the open
  // version where it is and theirs' as a line of its own. The open lines are compared
  // trimmed, as they are saved, except the caret's, which keeps what was typed (a blank
  // at its end, before the next word, included). The caret and the selection stay
  // on their lines, at the same place in each line's text, whatever lines the merge adds,
  // removes, moves or rewrites; a blank line holding the caret stays under the line it
  // followed.
  void mergeStored(const std::string& theirs, const std::string& loaded);

  void replaceSelectLine(const Transform& transform);
  void replaceLine(int index, const Transform& transform);
  void toggleSelectComplete();
  void toggleSelectColor(std::optional<std::uint32_t> color);
  void toggleComplete(int index, bool flag);
  // The line holding `offset` as [start, end), its "\n" included.
  [[nodiscard]] std::pair<int, int> findLastLineSection(const std::string& text, int offset) const;
  // The colour of the one selected line; none with several lines or no colour.
  [[nodiscard]] std::optional<std::uint32_t> getSelectLineColor() const;
  // The indexes of the selected lines at the last scan.
  [[nodiscard]] std::vector<int> selectedLines() const;
  // What the gutters show for line `index`; none for an empty line or a stale index.
  [[nodiscard]] std::optional<GutterMark> gutterMark(int index) const;
  // What the gutters show for a line of stored markup at `index`; none when it is empty.
  [[nodiscard]] static std::optional<GutterMark> gutterMarkOf(int index, std::string_view line,
                                                             const MarkDownEnv& env = MarkDownEnv::global());

  // The text as it is saved: lines trimmed, blank lines dropped, ids given, changed
  // lines (against `oldText`) stamped now; a line id met twice is replaced.
  [[nodiscard]] static std::string buildFormat(std::string_view text,
                                               const std::optional<std::string>& oldText = std::nullopt,
                                               const MarkDownEnv& env = MarkDownEnv::global());
  // The clipboard form of copied lines: delay and completed commands, font element, text.
  [[nodiscard]] static std::string copyText(std::string_view selected, const MarkDownEnv& env = MarkDownEnv::global());
  // CR LF and lone CR as LF, then every line parsed and written without new ids.
  [[nodiscard]] static std::string normalise(std::string_view text, const MarkDownEnv& env = MarkDownEnv::global());
  // The lines of a text split at "\n" (the empty text has one empty line).
  [[nodiscard]] static std::vector<std::string> splitLines(std::string_view text);
  // The same as views into `text`.
  [[nodiscard]] static std::vector<std::string_view> splitLineViews(std::string_view text);
  // A line without the Unicode blanks around it, as buildFormat trims it (blank: dropped).
  [[nodiscard]] static std::string_view trimLine(std::string_view line);
  // The markup in front of a line's text, in characters.
  [[nodiscard]] static int prefixLength(std::string_view line, const MarkDownEnv& env = MarkDownEnv::global());

  [[nodiscard]] const std::vector<std::string>& textLines() const { return textLines_; }
  [[nodiscard]] const std::vector<int>& textLinesIndex() const { return textLinesIndex_; }
  [[nodiscard]] const std::vector<Row>& textLineMetrics() const { return readLayout().rows_; }
  [[nodiscard]] const std::vector<int>& lineFirstRow() const { return readLayout().lineFirstRow_; }
  [[nodiscard]] double textLineHeight() const { return readLayout().textLineHeight_; }
  [[nodiscard]] double textLineBaseline() const { return readLayout().textLineBaseline_; }
  [[nodiscard]] const MarkDownEnv& env() const { return *env_; }
  [[nodiscard]] TextEditingController& text() { return text_; }

 private:
  // buildFormat, also telling for each line of `text` the index of its line in the result
  // (-1: dropped as blank).
  [[nodiscard]] static std::string formatLines(std::string_view text, const std::optional<std::string>& oldText,
                                               const MarkDownEnv& env, std::vector<int>* kept);
  // Replaces the given lines through `transform`; `moveWhen(index, start, length, s)`
  // says whether the selection moves with the prefix change of that line.
  void replaceLines(const std::vector<int>& indexes, const Transform& transform,
                    const std::function<bool(int start, int length, int s)>& moveWhen);
  // Markup typed into a line's text ("ticket [id:4711] is done") is quoted as outside text
  // is, so it stays text rather than being read, and cut, as the line's commands.
  void quoteTypedMarkup();
  // Return pressed in a line with an id split it (the scanned lines into `n`'s): the id
  // goes with the part that keeps the line's loaded content (the second, when the first
  // holds only what was typed in front of it or nothing), so a line made above it is new
  // rather than an edit of it. Returns whether `n` changed.
  [[nodiscard]] bool keepIdWithContent(std::string& n) const;
  // The normal form of `text`: lines met in the last normal text are normal already, so
  // only the changed lines between them are parsed again.
  [[nodiscard]] std::string normaliseChanged(const std::string& text) const;
  // Reads the rows from the source when they are stale.
  const LineEngine& readLayout() const;
  void scheduleSort();
  // Moves the completed lines after the open ones. Whatever was typed since the toggle
  // stays where it was typed: the caret (and a selection that stays whole) keeps its line
  // and its place in the line, and no line goes, the blank one being typed into included.
  void sortStep();
  [[nodiscard]] bool refuseReadonly();

  TextEditingController& text_;
  Lifetime& lifetime_;
  Hooks hooks_;
  const MarkDownEnv* env_;
  sigc::signal<void()> update_;

  std::vector<std::string> textLines_;
  std::vector<int> textLinesIndex_;
  // The last normalised text; none before the first normalisation.
  std::string normalText_;
  bool hasNormal_ = false;
  std::function<Layout()> layoutSource_;
  // Read from the source on demand.
  mutable bool layoutValid_ = false;
  mutable std::vector<Row> rows_;
  mutable std::vector<int> lineFirstRow_;
  mutable double textLineHeight_ = -1;
  mutable double textLineBaseline_ = -1;
};

}  // namespace moravin
