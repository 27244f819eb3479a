/*
 * Parses a rule from its first "FREQ" onward; a text without one succeeds, changing no field.
 */
#include "services/calendar/sysmodel/sys_rule_ios.h"

namespace moravin {

bool SysRuleIOS::fromString(std::string_view text, std::string* error) {
  const std::size_t at = text.find("FREQ");
  if (at == std::string_view::npos) return true;
  return SysRule::fromString(text.substr(at), error);
}

}  // namespace moravin
