// Little-endian encoder of frames and typed values into one growing buffer. Single owner.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace moravin {

class BinaryWriter {
 public:
  // Type bytes of the stored values.
  static constexpr uint8_t kNull = 0;
  static constexpr uint8_t kInt = 1;      // an integer written as an IEEE-754 double
  static constexpr uint8_t kDouble = 2;
  static constexpr uint8_t kBool = 3;
  static constexpr uint8_t kText = 4;
  static constexpr uint8_t kRecordBase = 32;  // record of adapter type id t: 32 + t

  static constexpr size_t kInitialCapacity = 4096;

  BinaryWriter() { bytes_.reserve(kInitialCapacity); }

  void writeByte(uint8_t value) { bytes_.push_back(value); }
  void writeUint32(uint32_t value);
  void writeDouble(double value);
  void writeBytes(std::string_view bytes);
  void patchUint32(size_t offset, uint32_t value);

  // Typed values: one type byte, then the payload; an absent value is written as null.
  void writeNull() { writeByte(kNull); }
  void writeIntValue(const std::optional<int64_t>& value);
  void writeBoolValue(const std::optional<bool>& value);
  void writeTextValue(const std::optional<std::string>& value);

  // One record field: its index, then its typed value.
  void writeField(uint8_t index, const std::optional<int64_t>& value) {
    writeByte(index);
    writeIntValue(value);
  }
  void writeField(uint8_t index, const std::optional<bool>& value) {
    writeByte(index);
    writeBoolValue(value);
  }
  void writeField(uint8_t index, const std::optional<std::string>& value) {
    writeByte(index);
    writeTextValue(value);
  }

  [[nodiscard]] size_t size() const { return bytes_.size(); }
  [[nodiscard]] const std::vector<uint8_t>& bytes() const { return bytes_; }
  [[nodiscard]] const uint8_t* data() const { return bytes_.data(); }
  // Empties the writer; the buffer it grew stays for the next bytes.
  void clear() { bytes_.clear(); }
  [[nodiscard]] size_t capacity() const { return bytes_.capacity(); }
  // Hands the bytes over, leaving the writer empty.
  [[nodiscard]] std::vector<uint8_t> takeBytes() { return std::exchange(bytes_, {}); }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace moravin
