// The numbered fields of one record payload, read once and then taken by index with the
// field's type. Used by the record adapters while reading.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "storage/hive_db/binary_reader.h"

namespace moravin {

class RecordFields {
 public:
  // Reads the field count and that many (index, typed value) pairs; a later pair with the
  // same index wins. False with `error` set when the data ends early or a value is unreadable.
  [[nodiscard]] bool read(BinaryReader& reader, std::string& error);

  // The field as the given type: absent when missing or null; false (with error_ set) when it
  // holds another type (a real number is not an integer). Each field is taken once: a text
  // is moved out.
  [[nodiscard]] bool intAt(uint8_t index, std::optional<int64_t>& out);
  [[nodiscard]] bool textAt(uint8_t index, std::optional<std::string>& out);
  [[nodiscard]] bool boolAt(uint8_t index, std::optional<bool>& out);

  [[nodiscard]] const std::string& error() const { return error_; }

 private:
  // The last value read for `index`, or nullptr.
  [[nodiscard]] BinaryReader::Value* find(uint8_t index);

  // (index, value) in reading order; records have few fields, so a search is cheap.
  std::vector<std::pair<uint8_t, BinaryReader::Value>> values_;
  std::string error_;
};

}  // namespace moravin
