// Outcome of a record-box operation: success, or a failure with its message. Plain value.
#pragma once

#include <string>
#include <utility>

namespace moravin {

class [[nodiscard]] HiveStatus {
 public:
  static HiveStatus success() { return HiveStatus(); }
  static HiveStatus failure(std::string message) { return HiveStatus(std::move(message)); }

  [[nodiscard]] bool isOk() const { return ok_; }
  [[nodiscard]] const std::string& message() const { return message_; }

 private:
  HiveStatus() = default;
  explicit HiveStatus(std::string message) : ok_(false), message_(std::move(message)) {}

  bool ok_ = true;
  std::string message_;
};

}  // namespace moravin
