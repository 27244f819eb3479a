// One row of the first day editor: a line of the day's text as fields. The line's ids,
// time stamp, cookie and import marks ride along unchanged, so a row that was not edited
// is written back exactly as it was read; `saved` is what the row held when last read or
// written, and a row that differs from it is stamped with the current time on saving.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace moravin {

struct ContentLine {
  // What the user sees of a row and edits.
  struct Look {
    std::string text;  // without markup; a delayed line carries its date suffix
    bool completed = false;
    std::optional<std::uint32_t> color;  // ARGB
    std::optional<std::string> delay;    // "yyyy-MM-dd"
    bool operator==(const Look&) const = default;
  };

  int index = -1;  // position in the list; -1 until renumbered
  Look look;
  // Carried from the stored line.
  std::optional<std::string> id;
  std::int64_t tsp = 0;
  std::int64_t cookie = 0;
  std::optional<std::string> iid;
  std::optional<std::string> aid;
  // The look as last read from or written to the record; none for a new row.
  std::optional<Look> saved;

  [[nodiscard]] bool changed() const { return !saved || *saved != look; }
};

}  // namespace moravin
