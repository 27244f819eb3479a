// Turns records of one type into numbered fields and back, under a type id 0-223 (stored as
// the value type byte id + 32). Adapters are immutable and shared by the boxes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>

#include "storage/hive_db/binary_reader.h"
#include "storage/hive_db/binary_writer.h"

namespace moravin {

class HiveAdapter {
 public:
  static constexpr int kMaxTypeId = 223;

  virtual ~HiveAdapter() = default;

  [[nodiscard]] virtual uint8_t typeId() const = 0;
  [[nodiscard]] virtual std::type_index recordType() const = 0;
  // True when a stored object is bound to its box and key (a second key or box is refused).
  [[nodiscard]] virtual bool bindsToBox() const { return false; }

  // The record payload: field count, then index and typed value per field.
  virtual void writeRecord(BinaryWriter& writer, const void* record) const = 0;
  // A new record from its payload; nullptr with `error` set when the payload is unreadable.
  [[nodiscard]] virtual std::shared_ptr<void> readRecord(BinaryReader& reader, std::string& error) const = 0;

  // Adapters are equal when they are of the same class; the hash is the type id.
  friend bool operator==(const HiveAdapter& a, const HiveAdapter& b) { return typeid(a) == typeid(b); }
  [[nodiscard]] size_t hash() const { return typeId(); }
};

// Typed base: subclasses implement write(writer, record) and read(reader, error).
template <typename T>
class RecordAdapter : public HiveAdapter {
 public:
  [[nodiscard]] std::type_index recordType() const final { return std::type_index(typeid(T)); }

  virtual void write(BinaryWriter& writer, const T& record) const = 0;
  [[nodiscard]] virtual std::shared_ptr<T> read(BinaryReader& reader, std::string& error) const = 0;

  void writeRecord(BinaryWriter& writer, const void* record) const final {
    write(writer, *static_cast<const T*>(record));
  }
  [[nodiscard]] std::shared_ptr<void> readRecord(BinaryReader& reader, std::string& error) const final {
    return read(reader, error);
  }
};

}  // namespace moravin
