// Small helpers of the screens: opening an address in the desktop's browser (an error
// toast when it cannot) and the keyboard action bar of a form's text fields. UI thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "utils/color.h"

namespace moravin {

// One field's entry in the keyboard action bar: a single button at the bar's end.
struct KeyboardActionItem {
  std::string closeText;         // the translated "close"
  double closeRightPadding = 0;  // 16 scaled
  std::function<void()> onClose;  // takes the focus away from the field
};

struct KeyboardActionsConfig {
  bool allPlatforms = true;
  bool nextFocus = true;  // the bar moves the focus on to the next field
  Color background = Color(0xFFEEEEEE);
  Color separator = Color(0x00000000);
  std::vector<KeyboardActionItem> actions;  // one per field, in the order given
};

class OtherUtil final {
 public:
  OtherUtil() = delete;

  // Opens the address, or shows the error toast "cannotOpenLink" with the address.
  static bool launchURL(const std::string& url);

  // The bar for `nodes` (focus handles with unfocus()), one item per node in order.
  template <class Node>
  [[nodiscard]] static KeyboardActionsConfig getKeyboardActionsConfig(const std::vector<Node*>& nodes) {
    std::vector<std::function<void()>> unfocus;
    unfocus.reserve(nodes.size());
    for (Node* node : nodes) {
      unfocus.emplace_back([node] {
        if (node != nullptr) node->unfocus();
      });
    }
    return keyboardActions(std::move(unfocus));
  }

 private:
  [[nodiscard]] static KeyboardActionsConfig keyboardActions(std::vector<std::function<void()>> unfocus);
};

}  // namespace moravin
