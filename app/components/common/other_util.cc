/*
 * Opens addresses, reporting failure in a translated toast, and turns unfocus actions into close
 * items.
 */
#include "components/common/other_util.h"

#include "init/constants.h"
#include "res/language/language_service.h"
#include "utils/launch_url.h"
#include "utils/toast_util.h"

namespace moravin {

// The moravin:: prefix reaches the free function, which this member's own name would otherwise
// hide.
bool OtherUtil::launchURL(const std::string& url) {
  return moravin::launchURL(url, [](const std::string& failed) {
    ToastUtil::error(LanguageService::tr("cannotOpenLink", failed));
  });
}

KeyboardActionsConfig OtherUtil::keyboardActions(std::vector<std::function<void()>> unfocus) {
  KeyboardActionsConfig config;
  const std::string close = LanguageService::tr("close");
  for (auto& action : unfocus) {
    KeyboardActionItem item;
    item.closeText = close;
    item.closeRightPadding = 16 * scaleFactor;
    // Each action is moved out of the by-value list, so the item becomes its holder.
    item.onClose = std::move(action);
    config.actions.push_back(std::move(item));
  }
  return config;
}

}  // namespace moravin
