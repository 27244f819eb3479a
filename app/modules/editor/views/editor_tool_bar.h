// The bottom bar of the markup editors: round tool buttons from the left, Save at the
// right. The bar's previous content is replaced. UI thread.
#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <vector>

namespace moravin {

struct EditorTool {
  const char* icon;  // image key
  const char* name;  // widget name (tests find the buttons by it)
  std::function<void()> action;
};

class EditorToolBar final {
 public:
  EditorToolBar() = delete;
  // `card`: the bar of an editor card; `page`: the larger one of a full-page editor.
  enum class Size { card, page };

  static void fill(Gtk::Box& bar, const std::vector<EditorTool>& tools, const char* saveName,
                   std::function<void()> onSave, Size size = Size::card);
};

}  // namespace moravin
