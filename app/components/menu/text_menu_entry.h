// One entry a text field offers for its selection and clipboard: its kind, an optional
// label of its own and the field's action.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace moravin {

enum class TextMenuEntryType { cut, copy, paste, selectAll, del, lookUp, searchWeb, share, scanText, custom };

struct TextMenuEntry {
  TextMenuEntryType type = TextMenuEntryType::custom;
  std::optional<std::string> label;  // wins over the localised label of the type
  std::function<void()> action;
};

// Where the field asks its menu to appear, in the field's coordinates.
struct TextMenuAnchors {
  int x = 0, y = 0;
  std::optional<std::pair<int, int>> secondary;
};

}  // namespace moravin
