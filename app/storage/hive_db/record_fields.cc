#include "storage/hive_db/record_fields.h"

namespace moravin {

bool RecordFields::read(BinaryReader& reader, std::string& error) {
  uint8_t count = 0;
  if (!reader.readByte(count)) {
    error = "record ends early";
    return false;
  }
  for (int i = 0; i < count; ++i) {
    uint8_t index = 0;
    if (!reader.readByte(index)) {
      error = "record ends early";
      return false;
    }
    BinaryReader::Value value;
    if (!reader.readValue(value, error)) return false;
    values_[index] = std::move(value);
  }
  return true;
}

namespace {

template <typename T>
bool take(const std::optional<BinaryReader::Value>& slot, uint8_t index, std::optional<T>& out, std::string& error,
          const char* typeName) {
  out.reset();
  if (!slot || std::holds_alternative<std::monostate>(*slot)) return true;
  if (const T* v = std::get_if<T>(&*slot)) {
    out = *v;
    return true;
  }
  error = "field " + std::to_string(index) + " is not " + typeName;
  return false;
}

}  // namespace

bool RecordFields::intAt(uint8_t index, std::optional<int64_t>& out) {
  return take(values_[index], index, out, error_, "an integer");
}

bool RecordFields::textAt(uint8_t index, std::optional<std::string>& out) {
  return take(values_[index], index, out, error_, "a text");
}

bool RecordFields::boolAt(uint8_t index, std::optional<bool>& out) {
  return take(values_[index], index, out, error_, "a boolean");
}

}  // namespace moravin
