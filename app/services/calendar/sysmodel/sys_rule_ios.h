// The recurrence description of the event-identifier form: whatever precedes its first
// "FREQ" is cut off, the rest is read as a SysRule. Plain value; any thread.
#pragma once

#include <string>
#include <string_view>

#include "services/calendar/sysmodel/sys_rule.h"

namespace moravin {

class SysRuleIOS : public SysRule {
 public:
  // A text without "FREQ" leaves the rule empty (true).
  bool fromString(std::string_view text, std::string* error = nullptr);
};

}  // namespace moravin
