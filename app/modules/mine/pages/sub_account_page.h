// The sub-account list in its dialog card: the add button (not for a shared-group
// member), the title with the stored mode, the spinner until the first list, then the
// rows with their markers, "Delete" and "Modify"; the empty state when no list came.
// Owns its SubAccountController while open; opened from the account tab and the home
// window. UI thread.
#pragma once

#include "modules/mine/controllers/sub_account_controller.h"
#include "modules/mine/views/account_dialog_frame.h"
#include "modules/mine/views/owned_controller.h"

namespace moravin {

class SubAccountPage final : public AccountDialogFrame {
 public:
  SubAccountPage();
  [[nodiscard]] SubAccountController& controller() { return *controller_; }

 protected:
  void build() override;
  [[nodiscard]] std::string title() const override { return controller_->title(); }
  void on_map() override;

 private:
  Gtk::Widget* buildRow(const SubAccountController::Row& row, std::size_t index);
  void onCreateNewSubAccount();
  void onChangeName(const SubAccountController::Row& row);
  void onDelete(const SubAccountController::Row& row);

  OwnedController<SubAccountController> controller_;
  bool filled_ = false;
};

}  // namespace moravin
