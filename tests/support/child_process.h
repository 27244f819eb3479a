// Runs a test's own binary (or any program) as a child, typically inside a private
// D-Bus session, with a bound on how long it may take.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace moravin::test {

class TempHome;

// Runs argv with the current environment plus `env`; the exit status, or -1 when it
// did not exit normally within `boundSeconds` (a hung daemon must not hang the suite).
int runChild(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
             unsigned boundSeconds = 120);

// The path of the running test binary.
std::string selfPath();

// A session bus configuration in `home`. Without `activation` the bus knows no services
// and can start none: whatever owns a name was started by the test itself. With it the
// bus starts the desktop's session services on demand, in the bus's environment.
std::string writeBusConfig(const TempHome& home, bool activation = false);

}  // namespace moravin::test
