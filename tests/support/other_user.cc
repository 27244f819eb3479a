/*
 * Forks a child that gives up its groups, gid and uid in that order, runs the callable there and
 * passes the result back as an exit status, which keeps only its low eight bits.
 */
#include "support/other_user.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace moravin::test {

bool canBeOtherUser() { return ::geteuid() == 0; }

pid_t startAsOtherUser(const std::function<int()>& work) {
  const pid_t child = ::fork();
  if (child != 0) return child;
  // The group first: once the uid is dropped it cannot be changed.
  if (::setgroups(0, nullptr) != 0 || ::setgid(kOtherUid) != 0 || ::setuid(kOtherUid) != 0) ::_exit(127);
  ::_exit(work());
}

int waitForOtherUser(pid_t child) {
  // waitpid() takes -1 as whichever child ends first, so a failed fork must stop here.
  if (child < 0) return -1;
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

int runAsOtherUser(const std::function<int()>& work) { return waitForOtherUser(startAsOtherUser(work)); }

}  // namespace moravin::test
