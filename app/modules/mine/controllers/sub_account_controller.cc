/*
 * Keeps copies of the service's lists and a marked row, and turns taps and dialog input into
 * service calls. readLists() refreshes the copies at the first fill and on each service update;
 * rows() then builds the page from them and from the mark. A tap runs tapRow() and then
 * doSwitch(), which compares the mark with the service's state before it writes anything. Create,
 * rename and delete are only passed on and leave the copies alone.
 */
#include "modules/mine/controllers/sub_account_controller.h"

#include "res/language/language_service.h"
#include "services/auth/auth_service.h"
#include "services/auth/sub_account_service.h"
#include "services/calendar/calendar_data_service.h"
#include "utils/toast_util.h"

namespace moravin {

SubAccountController::SubAccountController(std::function<void()> reloadSubAccount)
    : reloadSubAccount_(std::move(reloadSubAccount)) {
  // An empty function is replaced here, so doSwitch() can call reloadSubAccount_ without testing
  // it. The calendar service is looked up at the call, and without one the default does nothing.
  if (!reloadSubAccount_) {
    reloadSubAccount_ = [] {
      if (CalendarDataService* data = CalendarDataService::maybe()) data->reloadSubAccount();
    };
  }
}

void SubAccountController::onInit() {
  SubAccountService* service = SubAccountService::maybe();
  if (service == nullptr) return;
  lifetime().add(service->signalUpdate().connect([this, service] {
    readLists();
    // An update that arrives before the request's own reply also ends the spinner.
    if (status() == ApiCallStatus::loading) status = ApiCallStatus::holding;
    selectedId_ = service->currentSubAccount();
    update();
  }));
}

bool SubAccountController::isShareUser() const {
  const AuthService* auth = AuthService::maybe();
  return auth != nullptr && auth->currentAccount() && auth->currentAccount()->userType == AuthService::kShareUserType;
}

// Uses to(), so the service has to exist: updateSubAccountList() checks that first, and the
// handler in onInit() runs from the service's own signal.
void SubAccountController::readLists() {
  const SubAccountService& service = SubAccountService::to();
  list_ = service.subAccounts();
  groupList_ = service.getSubGroupList();
  personalList_ = service.getSubPrivateList();
}

void SubAccountController::updateSubAccountList() {
  SubAccountService* service = SubAccountService::maybe();
  if (service == nullptr) return;
  readLists();
  privateSelected_ = service->showPrivateAccount();
  if (!list_.empty()) {
    selectedId_ = service->currentSubAccount();
  } else {
    // Set before the request, because the reply handler resets the status only when it reads
    // loading.
    status = ApiCallStatus::loading;
    // The spinner ends with the request: a failed or empty reply leaves the page's
    // empty state instead of a spinner that never stops.
    service->requestSubAccountList(false, lifetime().wrap<>([this] {
      if (status() == ApiCallStatus::loading) status = ApiCallStatus::holding;
      update();
    }));
  }
  update();
}

std::string SubAccountController::title() const {
  std::string text = LanguageService::tr("subAccountTitle");
  if (!isShareUser()) return text;
  const SubAccountService* service = SubAccountService::maybe();
  // The stored mode is read, not privateSelected_, so the title follows the service and not the
  // row just tapped.
  const bool personal = service != nullptr && service->showPrivateAccount();
  return text + "(" + LanguageService::tr(personal ? "subAccountPrivate" : "subAccountTeam") + ")";
}

std::vector<SubAccountController::Row> SubAccountController::rows() const {
  std::vector<Row> rows;
  if (isShareUser()) {
    const std::string groupName = AuthService::to().groupName();
    const std::string personalName = LanguageService::tr("subAccountPrivate");
    // Takes the list by value, so the placeholder for an empty one does not end up in the member.
    // With groupList_ empty and one personal entry "Work", the rows are the bare group name and
    // the personal label followed by "-Work".
    auto add = [&](std::vector<SubAccount> list, bool personal) {
      if (list.empty()) list.push_back(SubAccount{});  // the default space, id 0
      for (const SubAccount& entry : list) {
        Row row;
        row.id = entry.id;
        row.name = entry.name;
        row.title = (personal ? personalName : groupName) + (entry.name.empty() ? "" : "-" + entry.name);
        row.personal = personal;
        // Both lists can hold the same id, as the two placeholders with id 0 do, so the mode has
        // to match too or two rows would be marked.
        row.selected = entry.id == selectedId_ && privateSelected_ == personal;
        rows.push_back(std::move(row));
      }
    };
    add(groupList_, false);
    add(personalList_, true);
    return rows;
  }
  for (const SubAccount& entry : list_) {
    Row row;
    row.id = entry.id;
    row.name = entry.name;
    row.title = entry.name;
    row.selected = entry.id == selectedId_;
    row.canDelete = entry.id != 0;  // the default space can be renamed, never deleted
    row.canModify = true;
    rows.push_back(std::move(row));
  }
  return rows;
}

std::optional<SubAccount> SubAccountController::getSubAccount(std::int64_t id) const {
  for (const SubAccount& entry : list_) {
    if (entry.id == id) return entry;
  }
  return std::nullopt;
}

// The mark is set first because doSwitch() takes its target from these two fields.
void SubAccountController::tapRow(const Row& row) {
  if (isShareUser()) privateSelected_ = row.personal;
  selectedId_ = row.id;
  doSwitch();
}

void SubAccountController::doSwitch() {
  SubAccountService* service = SubAccountService::maybe();
  if (service == nullptr) return;
  if (isShareUser()) {
    // The mode is compared before the id, since equal ids in the two lists are different rows.
    // With the team mode stored and id 0 current, a tap on the personal row 0 still calls
    // setShowPrivateAccount(true, 0).
    if (privateSelected_ != service->showPrivateAccount()) {
      service->setShowPrivateAccount(privateSelected_, selectedId_);
      return;
    }
    if (selectedId_ == service->currentSubAccount()) return;
    service->setCurrentSubAccount(selectedId_);
    reloadSubAccount_();
    return;
  }
  // The id must still be in list_; a row whose entry has gone since it was drawn switches nothing.
  const std::optional<SubAccount> entry = getSubAccount(selectedId_);
  if (!entry || entry->id == service->currentSubAccount()) return;
  service->setCurrentSubAccount(entry->id);
  reloadSubAccount_();
}

// True means the name was handed to the service, not that the request succeeded. Only an empty
// text is refused; a single space passes.
bool SubAccountController::createSubAccount(const std::string& name) {
  if (name.empty()) {
    ToastUtil::waring(LanguageService::tr("subAccountCreateHint"));
    return false;
  }
  SubAccountService::to().createSubAccount(name);
  return true;
}

bool SubAccountController::changeName(std::int64_t id, const std::string& name) {
  if (name.empty()) {
    ToastUtil::waring(LanguageService::tr("subAccountCreateHint"));
    return false;
  }
  SubAccountService::to().changeSubAccountName(id, name);
  return true;
}

void SubAccountController::deleteSubAccount(std::int64_t id) { SubAccountService::to().deleteSubAccount(id); }

}  // namespace moravin
