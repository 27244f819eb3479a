// The line ids of one text being written, so that a new id is drawn outside them. Ids
// carry only three random digits per second, and the merge pairs lines by id, so two
// new lines sharing an id would collapse into one. Owned by the writer of one text; one
// thread.
#pragma once

#include <bitset>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "utils/date_util/date_time.h"

namespace moravin {

class LineIdScope final {
 public:
  void add(std::string_view id);
  [[nodiscard]] bool contains(std::string_view id) const { return used_.count(std::string(id)) != 0; }
  [[nodiscard]] std::size_t size() const { return used_.size(); }

  // A 13-digit id "MMddHHmmss" + three digits for local time `now` that the scope does
  // not hold yet, added to it. The digits are drawn at random, redrawn on a clash; once
  // every number of that second is taken, the following seconds are used. Each draw
  // costs about the same however many ids the scope holds: a text of thousands of lines
  // without ids gets all of them in one go.
  std::string draw(const DateTime& now, const std::function<int()>& randomDigits);

  // The id of `now` with the given three digits (0..999), unchecked.
  [[nodiscard]] static std::string format(const DateTime& now, int digits);

 private:
  static constexpr int kPerSecond = 1000;
  // The numbers taken in one second ("MMddHHmmss").
  struct Second {
    std::bitset<kPerSecond> taken;
    int count = 0;
  };
  // Marks `digits` taken in `second`; false when it already was.
  static bool take(Second& second, int digits);

  std::unordered_set<std::string> used_;
  std::unordered_map<std::string, Second> seconds_;
  // Draws for the same `now` skip the seconds already known full: without this, the
  // 10,000th new id of a second would walk ten full seconds again.
  std::string fullFrom_;
  int fullAhead_ = 0;
};

}  // namespace moravin
