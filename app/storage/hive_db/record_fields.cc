/*
 * Decodes a record's counted (index, value) pairs into a list, then hands out single fields by
 * index with a type check. read fills the list; the typed getters search it from the end through
 * find and let take compare the held type with the one asked for.
 */
#include "storage/hive_db/record_fields.h"

namespace moravin {

bool RecordFields::read(BinaryReader& reader, std::string& error) {
  uint8_t count = 0;
  if (!reader.readByte(count)) {
    error = "record ends early";
    return false;
  }
  values_.reserve(count);
  for (int i = 0; i < count; ++i) {
    uint8_t index = 0;
    if (!reader.readByte(index)) {
      error = "record ends early";
      return false;
    }
    BinaryReader::Value value;
    if (!reader.readValue(value, error)) return false;
    values_.emplace_back(index, std::move(value));
  }
  return true;
}

namespace {

// Success with an empty out means missing or null. out is cleared first, so a type mismatch leaves
// no earlier value in it.
template <typename T>
bool take(BinaryReader::Value* slot, uint8_t index, std::optional<T>& out, std::string& error,
          const char* typeName) {
  out.reset();
  if (slot == nullptr || std::holds_alternative<std::monostate>(*slot)) return true;
  if (T* v = std::get_if<T>(slot)) {
    out = std::move(*v);
    return true;
  }
  error = "field " + std::to_string(index) + " is not " + typeName;
  return false;
}

}  // namespace

// With pairs (3, 10) and (3, null) the null is found, so intAt(3) reports the field absent rather
// than 10.
BinaryReader::Value* RecordFields::find(uint8_t index) {
  // A later pair with the same index wins.
  for (auto it = values_.rbegin(); it != values_.rend(); ++it) {
    if (it->first == index) return &it->second;
  }
  return nullptr;
}

bool RecordFields::intAt(uint8_t index, std::optional<int64_t>& out) {
  return take(find(index), index, out, error_, "an integer");
}

bool RecordFields::textAt(uint8_t index, std::optional<std::string>& out) {
  return take(find(index), index, out, error_, "a text");
}

bool RecordFields::boolAt(uint8_t index, std::optional<bool>& out) {
  return take(find(index), index, out, error_, "a boolean");
}

}  // namespace moravin
