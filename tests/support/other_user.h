// Another user of the machine, for tests of what the local service does with clients that
// are not its user's: `work` runs in a child process under the uid of nobody, and what it
// returns is the child's exit status. Only root can take another uid.
#pragma once

#include <sys/types.h>

#include <functional>

namespace moravin::test {

inline constexpr uid_t kOtherUid = 65534;  // nobody

// Whether this process may run work as another user.
[[nodiscard]] bool canBeOtherUser();
// Starts `work` as kOtherUid in a child; its pid (-1 when it could not start).
[[nodiscard]] pid_t startAsOtherUser(const std::function<int()>& work);
// The child's exit status: `work`'s result, or -1 when it did not end normally (127: it
// could not take the uid).
[[nodiscard]] int waitForOtherUser(pid_t child);
// startAsOtherUser then waitForOtherUser.
[[nodiscard]] int runAsOtherUser(const std::function<int()>& work);

}  // namespace moravin::test
