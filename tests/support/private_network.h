// A network of the test program's own (a network namespace with its loopback up), for
// tests that take what the machine's network shares between all its programs: another
// user's listeners on loopback addresses, or every source port toward one port, which
// would also stop every other program binding to 127.0.0.1 meanwhile. Only root can
// make one. It is entered by the thread that asks (the new threads it starts follow), so
// a program enters it in main() before it starts any other thread.
#pragma once

#include <string>

namespace moravin::test {

// Enters one; false, with nothing changed, when it cannot.
bool enterPrivateNetwork();
// Whether enterPrivateNetwork() succeeded in this program.
[[nodiscard]] bool inPrivateNetwork();
// The kernel's range of source ports of the private network set to [first, last] while
// it lives, and the earlier one back after. Outside one it changes nothing.
class SourcePortRange final {
 public:
  SourcePortRange(int first, int last);
  SourcePortRange(const SourcePortRange&) = delete;
  SourcePortRange& operator=(const SourcePortRange&) = delete;
  ~SourcePortRange();
  // Whether the range was set.
  [[nodiscard]] bool applied() const { return !earlier_.empty(); }

 private:
  std::string earlier_;  // as the kernel wrote it; empty: nothing set
};

}  // namespace moravin::test
