// The caret through a merge of a newer stored text into an open editor, as both markup
// editors meet it: the same day or note open on two devices, this one with unsaved typing,
// the other saving first. Each case puts the caret somewhere, maybe types there, merges the
// other device's text, types again, and says what every line must then read.
#pragma once

#include <string>
#include <vector>

#include "framework/text_editing_controller.h"
#include "modules/editor/controllers/line_engine.h"
#include "utils/markdown/mark_down.h"

namespace moravin::test {

// The text both devices loaded. Times lie well before any clock of the tests, so a line
// typed into now is the newer one.
inline const std::string kMergeBase =
    "[id:0320100000001][tsp:1700000000]Buy milk\n"
    "[+][id:0320100000002][tsp:1700000000]Call the dentist\n"
    "[id:0320100000003][tsp:1700000000]Offline note line";
inline const std::string kOtherLine = "[id:0320100500009][tsp:1705000000]From the other device";
inline const std::string kTypedAfter = " (typed after merge)";

struct MergeCaretCase {
  const char* name;
  int line;    // the caret's line
  int column;  // its place in the line's text; -1: the end
  std::string typedBefore;  // unsaved typing at the caret before the merge
  std::string theirs;       // what the other device stored
  std::vector<std::string> want;  // every line's text after typing kTypedAfter, "[+]" when ticked
};

inline std::vector<MergeCaretCase> mergeCaretCases() {
  const std::string milk = "[id:0320100000001][tsp:1700000000]Buy milk";
  const std::string dentist = "[+][id:0320100000002][tsp:1700000000]Call the dentist";
  const std::string note = "[id:0320100000003][tsp:1700000000]Offline note line";
  return {
      {"a line added above the caret's line", 2, -1, "!", kOtherLine + "\n" + kMergeBase,
       {"From the other device", "Buy milk", "[+]Call the dentist", "Offline note line!" + kTypedAfter}},
      {"a line added below, caret inside a line", 0, 3, "", kMergeBase + "\n" + kOtherLine,
       {"Buy" + kTypedAfter + " milk", "[+]Call the dentist", "Offline note line", "From the other device"}},
      {"a line added at the caret's line, which is ticked", 1, -1, "", milk + "\n" + kOtherLine + "\n" + dentist + "\n" + note,
       {"Buy milk", "From the other device", "[+]Call the dentist" + kTypedAfter, "Offline note line"}},
      {"the caret's own line changed on the other device", 2, 7, "",
       milk + "\n" + dentist + "\n[id:0320100000003][tsp:1705000000]Offline note line, edited",
       {"Buy milk", "[+]Call the dentist", "Offline" + kTypedAfter + " note line, edited"}},
      {"the line above removed there and untouched here stays removed, caret in a ticked line", 1, 4, "x",
       dentist + "\n" + note, {"[+]Callx" + kTypedAfter + " the dentist", "Offline note line"}},
      {"the caret's line changed on both: the typed words stay, the other version follows as its own line", 0, -1,
       " 2 litres", "[id:0320100000001][tsp:1705000000]Buy oat milk\n" + dentist + "\n" + note,
       {"Buy milk 2 litres" + kTypedAfter, "Buy oat milk", "[+]Call the dentist", "Offline note line"}},
      {"a line only looked at here takes the other device's edit, though its stamp is older", 1, 4, "",
       milk + "\n" + dentist + "\n[id:0320100000003][tsp:1600000000]Offline note line, edited",
       {"Buy milk", "[+]Call" + kTypedAfter + " the dentist", "Offline note line, edited"}},
      {"a line typed above by Return at a line's start is new: the edit there reaches the line below", 0, 0,
       "New first\n", "[id:0320100000001][tsp:1705000000]Buy oat milk\n" + dentist + "\n" + note,
       {"New first", kTypedAfter + "Buy oat milk", "[+]Call the dentist", "Offline note line"}},
      {"a new empty line holding the caret stays under its line", 2, -1, "\n", kOtherLine + "\n" + kMergeBase,
       {"From the other device", "Buy milk", "[+]Call the dentist", "Offline note line", kTypedAfter}},
      // The open text is compared trimmed, as it is saved; the caret's line is not, so the
      // blank typed last stays before the next word.
      {"a blank typed at the end of the caret's line stays", 2, -1, " ", kOtherLine + "\n" + kMergeBase,
       {"From the other device", "Buy milk", "[+]Call the dentist", "Offline note line " + kTypedAfter}},
      {"a new line typed with blanks at both ends keeps them", 2, -1, "\n  alpha ", kOtherLine + "\n" + kMergeBase,
       {"From the other device", "Buy milk", "[+]Call the dentist", "Offline note line", "  alpha " + kTypedAfter}},
      {"a blank typed at the end of a line changed there is an edit: both versions stay", 2, -1, " ",
       milk + "\n" + dentist + "\n[id:0320100000003][tsp:1705000000]Offline note line, edited",
       {"Buy milk", "[+]Call the dentist", "Offline note line " + kTypedAfter, "Offline note line, edited"}},
  };
}

// The offset of `column` in the text of line `line` of `text` (-1: the line's end).
inline int caretOffset(const std::string& text, int line, int column) {
  const std::vector<std::string> lines = LineEngine::splitLines(text);
  int at = 0;
  for (int i = 0; i < line; ++i) at += TextEditingController::charCount(lines[static_cast<std::size_t>(i)]) + 1;
  const std::string& mine = lines[static_cast<std::size_t>(line)];
  MarkDown md;
  md.parse(mine, false);
  const int length = TextEditingController::charCount(md.text);
  return at + LineEngine::prefixLength(mine) + (column < 0 ? length : column);
}

// Typing `typed` at the caret, as the field hands it to the engine.
inline void typeAtCaret(TextEditingController& field, LineEngine& engine, const std::string& typed) {
  const std::string text = field.text();
  const int caret = field.selection().extentOffset;
  std::string next = text;
  next.insert(TextEditingController::byteOffset(text, caret), typed);
  field.setValue(next, TextSelection::collapsed(caret + TextEditingController::charCount(typed)));
  engine.onTextChanged();
}

// Every line's text, with "[+]" in front when it is ticked.
inline std::vector<std::string> visibleLines(const std::string& text) {
  std::vector<std::string> out;
  for (const std::string& line : LineEngine::splitLines(text)) {
    MarkDown md;
    md.parse(line, false);
    out.push_back((md.completed ? "[+]" : "") + md.text);
  }
  return out;
}

}  // namespace moravin::test
