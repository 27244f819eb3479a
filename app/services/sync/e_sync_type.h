// Which kinds of stored records a sync covers: a bit set in which 1 stands for day
// items, 2 for events and 4 for notes. Requesters name the kinds with it, the
// coordinator keeps the kinds of a run in it. Plain value; any thread.
#pragma once

#include <string>

namespace moravin {

enum class ESyncType : int {
  empty = 0,
  data = 1,
  event = 2,
  dataEvent = 3,
  note = 4,
  dataNote = 5,
  eventNote = 6,
  dataEventNote = 7,
};

// The member whose value is the bitwise OR of both values.
[[nodiscard]] constexpr ESyncType add(ESyncType set, ESyncType other) {
  return static_cast<ESyncType>((static_cast<int>(set) | static_cast<int>(other)) & 7);
}

// The member whose value is this value AND NOT the other's.
[[nodiscard]] constexpr ESyncType remove(ESyncType set, ESyncType other) {
  return static_cast<ESyncType>(static_cast<int>(set) & ~static_cast<int>(other) & 7);
}

// True when every bit of `kind` is set in `set` (and `kind` is not empty).
[[nodiscard]] constexpr bool holds(ESyncType set, ESyncType kind) {
  return kind != ESyncType::empty && (static_cast<int>(set) & static_cast<int>(kind)) == static_cast<int>(kind);
}

[[nodiscard]] constexpr bool isEmpty(ESyncType set) { return (static_cast<int>(set) & 7) == 0; }

// The member of a number (its low three bits).
[[nodiscard]] constexpr ESyncType syncTypeOf(int value) { return static_cast<ESyncType>(value & 7); }

// "empty", "data", "dataEvent" … for log lines.
[[nodiscard]] std::string syncTypeName(ESyncType set);

}  // namespace moravin
