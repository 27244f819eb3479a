// The decoder shared by the calendar enums: getByValue<E>(n) gives the member whose
// number is n, or nothing when no member has it. Each enum's header defines its own.
#pragma once

#include <optional>

namespace moravin {

template <class E>
[[nodiscard]] std::optional<E> getByValue(int value);

}  // namespace moravin
