// Outcome of a record-box operation: success, or a failure with its message and, when it
// concerns one file, that file and why. Plain value.
#pragma once

#include <string>
#include <utility>

namespace moravin {

class [[nodiscard]] HiveStatus {
 public:
  // What a caller that tells the user must tell apart.
  enum class Cause {
    other,
    inUse,  // another process holds the box's lock
  };

  static HiveStatus success() { return HiveStatus(); }
  static HiveStatus failure(std::string message) { return HiveStatus(std::move(message), {}, Cause::other); }
  // A failure about `file` (the message names it too).
  static HiveStatus failureAt(std::string file, std::string message, Cause cause = Cause::other) {
    return HiveStatus(std::move(message), std::move(file), cause);
  }

  [[nodiscard]] bool isOk() const { return ok_; }
  [[nodiscard]] const std::string& message() const { return message_; }
  // Empty when the failure concerns no one file.
  [[nodiscard]] const std::string& file() const { return file_; }
  [[nodiscard]] Cause cause() const { return cause_; }

 private:
  HiveStatus() = default;
  HiveStatus(std::string message, std::string file, Cause cause)
      : ok_(false), message_(std::move(message)), file_(std::move(file)), cause_(cause) {}

  bool ok_ = true;
  std::string message_;
  std::string file_;
  Cause cause_ = Cause::other;
};

}  // namespace moravin
