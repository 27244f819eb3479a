// Bounds-checked little-endian decoder of frames and typed values over a byte range it does
// not own. Every read fails (returns false) instead of reading past the end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace moravin {

class BinaryReader {
 public:
  // A decoded field value: null, integer, real, boolean or text.
  using Value = std::variant<std::monostate, int64_t, double, bool, std::string>;

  BinaryReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  [[nodiscard]] size_t position() const { return pos_; }
  [[nodiscard]] size_t remaining() const { return size_ - pos_; }

  [[nodiscard]] bool readByte(uint8_t& out);
  [[nodiscard]] bool readUint32(uint32_t& out);
  [[nodiscard]] bool readDouble(double& out);
  [[nodiscard]] bool readBytes(size_t count, std::string& out);

  // A typed value of the kinds 0 to 4. Fails on other kinds (lists, maps, nested records are
  // not used inside records), on an integer that is not a finite number, and on short data;
  // `error` then says why. Texts that are not valid UTF-8 are repaired (logged).
  [[nodiscard]] bool readValue(Value& out, std::string& error);

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace moravin
