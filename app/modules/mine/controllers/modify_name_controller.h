// The nickname form: the field prefilled with the current nickname; a trimmed, non-empty
// nickname is sent, and on success becomes the account's full name and nickname (stored,
// listeners notified) before the form closes. No GTK. UI thread.
#pragma once

#include <memory>

#include "framework/focus_node.h"
#include "framework/registry.h"
#include "framework/text_editing_controller.h"
#include "modules/mine/controllers/account_page_controller.h"

namespace moravin {

class ModifyNameController final : public AccountPageController, public Registered<ModifyNameController> {
 public:
  std::shared_ptr<TextEditingController> nameInput = std::make_shared<TextEditingController>();
  std::shared_ptr<FocusNode> nameFocus = std::make_shared<FocusNode>();

  void modifyName();

 protected:
  void onInit() override;
};

}  // namespace moravin
