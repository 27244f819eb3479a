// The failure of an engine call: the engine library could not be opened, lacks an export,
// or gave no option-key text. Thrown by the binding; the calendar services catch it at
// their public edges. Any thread.
#pragma once

#include <stdexcept>
#include <string>

namespace moravin {

class OrlentaError final : public std::runtime_error {
 public:
  explicit OrlentaError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace moravin
