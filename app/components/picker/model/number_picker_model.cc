/*
 * Holds a count and its text side by side: typing sets the count from the text, while minus and
 * plus set the text from the count.
 */
#include "components/picker/model/number_picker_model.h"

#include <algorithm>
#include <limits>

namespace moravin {

NumberPickerModel::NumberPickerModel(std::optional<long long> initial)
    : number_(std::max(1LL, initial.value_or(1))), text_(std::to_string(number_)) {}

std::string NumberPickerModel::filterInput(std::string_view inserted, std::size_t currentLength) {
  std::string digits;
  for (char c : inserted) {
    if (c >= '0' && c <= '9') digits.push_back(c);
  }
  // The comparison comes first because the subtraction is unsigned and would wrap for a six-digit
  // field. With three digits present the room is 2, so inserting "12a34" leaves "12".
  const std::size_t room =
      currentLength >= static_cast<std::size_t>(kMaxTypedDigits) ? 0 : kMaxTypedDigits - currentLength;
  if (digits.size() > room) digits.resize(room);
  return digits;
}

std::optional<std::string> NumberPickerModel::onTextChanged(std::string_view text) {
  long long value = 0;
  bool digitsOnly = !text.empty();
  for (char c : text) {
    if (c < '0' || c > '9') {
      digitsOnly = false;
      break;
    }
    // Longer counts than the field accepts can only come from plus; saturate rather than wrap.
    value = value > (std::numeric_limits<long long>::max() - 9) / 10 ? value : value * 10 + (c - '0');
  }
  // Covers empty text, a non-digit and zeros such as "000", which parse to 0.
  if (!digitsOnly || value < 1) {
    number_ = 1;
    text_ = "1";
    return text_;
  }
  number_ = value;
  text_ = std::string(text);
  return std::nullopt;
}

void NumberPickerModel::minus() {
  number_ = std::max(number_ - 1, 1LL);
  text_ = std::to_string(number_);
}

void NumberPickerModel::plus() {
  // At the largest value plus leaves the count alone, since signed overflow is undefined.
  if (number_ < std::numeric_limits<long long>::max()) ++number_;
  text_ = std::to_string(number_);
}

}  // namespace moravin
