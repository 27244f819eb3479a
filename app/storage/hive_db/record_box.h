// A record box of one record type: the typed face of HiveBox. The box and the callers share
// the record objects. UI thread.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "storage/hive_db/hive_box.h"

namespace moravin {

template <typename T>
class RecordBox {
 public:
  // `box` must have been made with the adapter of T.
  explicit RecordBox(std::unique_ptr<HiveBox> box) : box_(std::move(box)) {}

  using Entries = std::vector<std::pair<HiveKey, std::shared_ptr<T>>>;

  // All records in key order.
  [[nodiscard]] std::vector<std::shared_ptr<T>> values() const {
    std::vector<std::shared_ptr<T>> out;
    const auto raw = box_->values();
    out.reserve(raw.size());
    for (const auto& v : raw) out.push_back(std::static_pointer_cast<T>(v));
    return out;
  }

  [[nodiscard]] std::shared_ptr<T> get(const HiveKey& key) const {
    return std::static_pointer_cast<T>(box_->get(key));
  }

  [[nodiscard]] size_t length() const { return box_->length(); }

  // Stores one record under `key` (one frame appended; an unchanged record still appends).
  [[nodiscard]] HiveStatus put(const HiveKey& key, std::shared_ptr<T> record) {
    return box_->putAll({{key, std::static_pointer_cast<void>(std::move(record))}});
  }

  // Stores all entries as one batch, in the given order.
  [[nodiscard]] HiveStatus putAll(const Entries& entries) {
    HiveBox::Entries raw;
    raw.reserve(entries.size());
    for (const auto& [key, record] : entries) raw.emplace_back(key, std::static_pointer_cast<void>(record));
    return box_->putAll(raw);
  }

  // Deletes the keys the box holds.
  [[nodiscard]] HiveStatus deleteAll(const std::vector<HiveKey>& keys) { return box_->deleteAll(keys); }

  [[nodiscard]] HiveBox& box() { return *box_; }
  [[nodiscard]] const HiveBox& box() const { return *box_; }

 private:
  std::unique_ptr<HiveBox> box_;
};

}  // namespace moravin
