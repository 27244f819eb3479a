// The sub-account list: the service's list of the mode in use and, for a shared-group
// member ("sub_share"), the stored group and personal lists; which row is marked; the
// switch a tap makes (the sub-account, or the mode for a row of the other kind); the
// create, rename and delete requests. Rows change only when the service notifies.
// No GTK. UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/controller.h"
#include "framework/registry.h"
#include "framework/rx.h"
#include "net/http/api_call_status.h"
#include "services/auth/sub_account.h"

namespace moravin {

class SubAccountController final : public Controller, public Registered<SubAccountController> {
 public:
  // One row of the page, in the order shown.
  struct Row {
    std::int64_t id = 0;
    std::string title;
    std::string name;      // the entry's own name (the rename dialog's initial text)
    bool selected = false;
    bool personal = false;  // "sub_share": a row of the personal list
    bool canDelete = false;
    bool canModify = false;
  };

  // `reloadSubAccount` shows the day items of the new current sub-account (default: the
  // calendar data service's).
  explicit SubAccountController(std::function<void()> reloadSubAccount = nullptr);

  Rx<ApiCallStatus> status{ApiCallStatus::holding};

  [[nodiscard]] bool isShareUser() const;
  // The title: "Sub account", for a "sub_share" user with the stored mode in brackets.
  [[nodiscard]] std::string title() const;
  [[nodiscard]] std::vector<Row> rows() const;
  [[nodiscard]] std::optional<SubAccount> getSubAccount(std::int64_t id) const;
  [[nodiscard]] std::int64_t selectedId() const { return selectedId_; }
  [[nodiscard]] bool privateSelected() const { return privateSelected_; }

  // The first fill, once the page is shown: the lists, and a request when the list is
  // empty; the spinner runs until that request ends.
  void updateSubAccountList();
  // A tap on a row.
  void tapRow(const Row& row);
  // The create and rename dialogs' confirmation: false (warning shown, dialog stays)
  // for an empty text; the text goes as typed.
  bool createSubAccount(const std::string& name);
  bool changeName(std::int64_t id, const std::string& name);
  void deleteSubAccount(std::int64_t id);

 protected:
  void onInit() override;

 private:
  void readLists();
  void doSwitch();

  std::function<void()> reloadSubAccount_;
  std::vector<SubAccount> list_;
  std::vector<SubAccount> groupList_;
  std::vector<SubAccount> personalList_;
  std::int64_t selectedId_ = 0;
  bool privateSelected_ = false;
};

}  // namespace moravin
