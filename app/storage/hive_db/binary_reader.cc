/*
 * Rebuilds numbers from their bytes, lowest first, and turns a type byte plus its payload into a
 * variant value. The primitive reads check the remaining length first and leave the position alone
 * when they fail. readValue is built on them but does not rewind: after a failure the position may
 * stand inside the value, so a retry would start in the wrong place.
 */
#include "storage/hive_db/binary_reader.h"

#include <glib.h>

#include <bit>
#include <cmath>
#include <limits>

#include "storage/hive_db/binary_writer.h"
#include "utils/string_util.h"

namespace moravin {

bool BinaryReader::readByte(uint8_t& out) {
  if (remaining() < 1) return false;
  out = data_[pos_++];
  return true;
}

bool BinaryReader::readUint32(uint32_t& out) {
  if (remaining() < 4) return false;
  out = 0;
  for (int i = 0; i < 4; ++i) out |= static_cast<uint32_t>(data_[pos_ + i]) << (8 * i);
  pos_ += 4;
  return true;
}

bool BinaryReader::readDouble(double& out) {
  if (remaining() < 8) return false;
  uint64_t bits = 0;
  // The cast comes before the shift because byte 7 moves up by 56 bits, more than an int holds.
  for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(data_[pos_ + i]) << (8 * i);
  pos_ += 8;
  out = std::bit_cast<double>(bits);
  return true;
}

bool BinaryReader::readBytes(size_t count, std::string& out) {
  // The count is checked against what is left before anything is allocated.
  if (remaining() < count) return false;
  out.assign(reinterpret_cast<const char*>(data_ + pos_), count);
  pos_ += count;
  return true;
}

bool BinaryReader::readValue(Value& out, std::string& error) {
  uint8_t type = 0;
  if (!readByte(type)) {
    error = "value ends early";
    return false;
  }
  switch (type) {
    case BinaryWriter::kNull:
      out = std::monostate{};
      return true;
    case BinaryWriter::kInt: {
      double d = 0;
      if (!readDouble(d)) break;
      if (!std::isfinite(d)) {
        error = "integer value is not a finite number";
        return false;
      }
      // Truncation toward zero, kept within 64 bits.
      constexpr double kLimit = 9223372036854775807.0;
      // As a double kLimit rounds to 2^63, one above the largest int64_t, so the test needs >=:
      // casting 2^63 itself would be undefined behaviour.
      if (d >= kLimit) {
        out = std::numeric_limits<int64_t>::max();
      } else if (d <= -kLimit) {
        out = std::numeric_limits<int64_t>::min();
      } else {
        out = static_cast<int64_t>(d);
      }
      return true;
    }
    case BinaryWriter::kDouble: {
      double d = 0;
      if (!readDouble(d)) break;
      out = d;
      return true;
    }
    case BinaryWriter::kBool: {
      uint8_t b = 0;
      if (!readByte(b)) break;
      out = b != 0;
      return true;
    }
    case BinaryWriter::kText: {
      uint32_t count = 0;
      std::string text;
      if (!readUint32(count) || !readBytes(count, text)) break;
      if (!StringUtil::isValidUtf8(text)) {
        g_warning("record box: a text that is not valid UTF-8 was repaired");
        // The position has already moved by the stored byte count, so a repair that changes the
        // length does not shift the next value.
        text = StringUtil::validUtf8(text);
      }
      out = std::move(text);
      return true;
    }
    default:
      error = "unsupported value type " + std::to_string(type);
      return false;
  }
  // Reached by the breaks above, when a payload is cut short.
  error = "value ends early";
  return false;
}

}  // namespace moravin
