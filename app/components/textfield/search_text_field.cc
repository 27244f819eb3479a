/*
 * Fixes the look of the search field and passes the caller's callback to the shared rounded field
 * as its edit handler, so clearing a text also reports a search.
 */
#include "components/textfield/search_text_field.h"

namespace moravin {

namespace {

RoundedTextFieldLook searchLook(std::string hint) {
  RoundedTextFieldLook look;
  look.hintText = std::move(hint);
  look.limit = {SearchTextField::kMaxLength};
  look.leadingIcon = "edit-find-symbolic";
  look.height = 36;
  // Half of the height of 36, which makes the ends half circles; both are scaled alike.
  look.radius = 18;
  look.shadow = false;
  look.filled = false;
  look.search = true;
  look.clearIconSize = 20;
  look.clearIconColor = "gray_400";
  return look;
}

}  // namespace

SearchTextField::SearchTextField(std::shared_ptr<TextEditingController> controller,
                                 std::shared_ptr<FocusNode> focusNode, std::function<void()> onSearchText,
                                 std::string hintText)
    : RoundedTextField(std::move(controller), std::move(focusNode), searchLook(std::move(hintText)),
                       std::move(onSearchText)) {}

}  // namespace moravin
