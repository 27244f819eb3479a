// The bus message announcing sign-in and sign-out. Plain value.
#pragma once

namespace moravin {

enum class UserEventState : int { login = 0, logout = 1 };

struct UserEvent {
  UserEventState state = UserEventState::login;
};

}  // namespace moravin
