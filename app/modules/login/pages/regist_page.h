// The registration form: e-mail, code (with the get-code button and its countdown),
// nickname and password, then "Regist". Registers its RegistController while it exists
// (the one of the route's binding when that made one) and removes it when destroyed,
// which empties the fields. UI thread.
#pragma once

#include <gtkmm/box.h>

#include <functional>

namespace moravin {

class AccountFormView;
class RegistController;

class RegistPage final : public Gtk::Box {
 public:
  // `close` closes the form (the dialog it sits in); empty: the page of its navigator.
  explicit RegistPage(std::function<void()> close = nullptr);
  ~RegistPage() override;

  [[nodiscard]] RegistController& controller() { return controller_; }
  [[nodiscard]] AccountFormView& form() { return *form_; }

 private:
  RegistController& controller_;
  AccountFormView* form_ = nullptr;
};

}  // namespace moravin
