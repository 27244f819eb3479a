// The count of the number picker dialog: at least 1, typed as digits only (at most five
// typed), stepped by minus and plus without an upper bound. The text the field shows is
// kept here so the dialog only mirrors it. Plain value.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace moravin {

class NumberPickerModel final {
 public:
  static constexpr int kMaxTypedDigits = 5;

  explicit NumberPickerModel(std::optional<long long> initial);

  [[nodiscard]] long long number() const { return number_; }
  [[nodiscard]] const std::string& text() const { return text_; }

  // What of `inserted` may go into a field holding `current` digits: the digits, cut so
  // the field holds at most five typed digits (a longer count reached by plus stays).
  [[nodiscard]] static std::string filterInput(std::string_view inserted, std::size_t currentLength);
  // The field's text changed: an empty text or a count below 1 puts "1" back (the new
  // text is returned when the field must show it), otherwise the count follows the text
  // and the text stays as typed ("007" stays, the count is 7).
  std::optional<std::string> onTextChanged(std::string_view text);
  void minus();
  void plus();

 private:
  long long number_ = 1;
  std::string text_;
};

}  // namespace moravin
