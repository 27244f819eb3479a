/*
 * Appends values lowest byte first, in the layout BinaryReader::readValue decodes; patchUint32
 * alone among these methods overwrites bytes already written.
 */
#include "storage/hive_db/binary_writer.h"

#include <bit>
#include <cstring>

namespace moravin {

void BinaryWriter::writeUint32(uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The four bytes at offset must already exist, since the index is not checked and the buffer does
// not grow here.
void BinaryWriter::patchUint32(size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes_[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

void BinaryWriter::writeDouble(double value) {
  const auto bits = std::bit_cast<uint64_t>(value);
  for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

void BinaryWriter::writeBytes(std::string_view bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

void BinaryWriter::writeIntValue(const std::optional<int64_t>& value) {
  if (!value) return writeNull();
  writeByte(kInt);
  // Stored as a double: integers beyond 2^53 lose their lowest bits, as the format defines.
  writeDouble(static_cast<double>(*value));
}

void BinaryWriter::writeBoolValue(const std::optional<bool>& value) {
  // Absent stays distinct from false: the single byte 0 against the bytes 3, 0.
  if (!value) return writeNull();
  writeByte(kBool);
  writeByte(*value ? 1 : 0);
}

void BinaryWriter::writeTextValue(const std::optional<std::string>& value) {
  if (!value) return writeNull();
  writeByte(kText);
  // The length counts bytes, not characters: "é" in UTF-8 gives 4, then 2 0 0 0, then its two
  // bytes.
  writeUint32(static_cast<uint32_t>(value->size()));
  writeBytes(*value);
}

}  // namespace moravin
