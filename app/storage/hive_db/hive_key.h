// A record-box key: an unsigned 32-bit integer or a text of at most 255 UTF-8 bytes. Keys sort
// integers first (by value), then texts by UTF-16 code units. Plain value.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace moravin {

class HiveKey {
 public:
  static constexpr size_t kMaxTextBytes = 255;  // the key's length is stored in one byte

  HiveKey(uint32_t value) : value_(value) {}                 // NOLINT(implicit)
  HiveKey(std::string text) : value_(std::move(text)) {}     // NOLINT(implicit)
  HiveKey(const char* text) : value_(std::string(text)) {}   // NOLINT(implicit)

  [[nodiscard]] bool isInt() const { return std::holds_alternative<uint32_t>(value_); }
  [[nodiscard]] uint32_t intValue() const { return isInt() ? std::get<uint32_t>(value_) : 0; }
  [[nodiscard]] const std::string& text() const;

  // The key for log lines.
  [[nodiscard]] std::string toString() const;

  friend bool operator==(const HiveKey& a, const HiveKey& b) { return a.value_ == b.value_; }
  friend bool operator<(const HiveKey& a, const HiveKey& b);

 private:
  std::variant<uint32_t, std::string> value_;
};

// Orders two UTF-8 texts by their UTF-16 code units (invalid UTF-8 falls back to bytes).
[[nodiscard]] int compareUtf16(const std::string& a, const std::string& b);

}  // namespace moravin
