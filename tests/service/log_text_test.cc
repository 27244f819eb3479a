// What a client sends reaches the service's log as one harmless line: no line of its own,
// no terminal escape, anything not ASCII shown by its bytes, a long text cut.
#include "service/log_text.h"

#include <gtest/gtest.h>

#include <string>

namespace moravin::service {
namespace {

TEST(LogText, WritesWhatCouldForgeALineOrSteerATerminalByItsBytes) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"a plain path", "api/email/app/login", "api/email/app/login"},
      {"a forged line", "x\nmoravin-service: registration code for victim@example.com: 424242",
       "x\\x0amoravin-service: registration code for victim@example.com: 424242"},
      {"a carriage return", "a\rb", "a\\x0db"},
      {"a terminal escape", "\x1b[2Jcleared", "\\x1b[2Jcleared"},
      {"an escape of eight bits (C1)", "\xc2\x9b" "2J", "\\xc2\\x9b2J"},
      {"bytes that are not UTF-8", "a\xff\xe4\xb8", "a\\xff\\xe4\\xb8"},
      {"a backslash, so an escape cannot be forged", "\\x0a", "\\x5cx0a"},
      {"text in other scripts, which a locale without them shows as \"?\"", "日程/ünï",
       "\\xe6\\x97\\xa5\\xe7\\xa8\\x8b/\\xc3\\xbcn\\xc3\\xaf"},
      {"DEL", "a\x7f", "a\\x7f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(logText(c.in), c.out);
  }
  const std::string cut = logText(std::string(100'000, 'a'));
  EXPECT_EQ(cut, std::string(kMaxLogTextBytes, 'a') + "...");
}

}  // namespace
}  // namespace moravin::service
