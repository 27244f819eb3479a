// A map from text keys that iterates in first-insertion order; replacing the value of a
// present key keeps its place. The data services hold their records in these, since lists
// and the events of a date follow that order. Keys are removed all at once, or one by one
// only to take back an entry whose save failed. Copyable value (a copy shares nothing but what V shares). One thread.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace moravin {

template <class V>
class InsertionMap {
 public:
  using Entry = std::pair<std::string, V>;
  using const_iterator = typename std::vector<Entry>::const_iterator;
  using iterator = typename std::vector<Entry>::iterator;

  // The value under `key`, or nullptr.
  [[nodiscard]] V* find(std::string_view key) {
    const auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
  }
  [[nodiscard]] const V* find(std::string_view key) const {
    const auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
  }
  [[nodiscard]] bool contains(std::string_view key) const { return index_.find(key) != index_.end(); }

  // The value under `key`; a default value is appended first when the key is absent.
  V& operator[](std::string_view key) {
    if (V* value = find(key)) return *value;
    index_.emplace(std::string(key), entries_.size());
    entries_.emplace_back(std::string(key), V{});
    return entries_.back().second;
  }

  // Sets the value under `key`, in place when present, else at the end.
  void put(std::string_view key, V value) { (*this)[key] = std::move(value); }

  // Removes `key` (the later entries move up one place); linear in the size.
  void erase(std::string_view key) {
    const auto it = index_.find(key);
    if (it == index_.end()) return;
    const std::size_t at = it->second;
    index_.erase(it);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
    for (std::size_t i = at; i < entries_.size(); ++i) index_.find(entries_[i].first)->second = i;
  }

  void clear() {
    entries_.clear();
    index_.clear();
  }
  [[nodiscard]] std::size_t size() const { return entries_.size(); }
  [[nodiscard]] bool empty() const { return entries_.empty(); }

  // Iteration over (key, value) in insertion order. Values may be changed in place; the
  // keys must not be.
  [[nodiscard]] iterator begin() { return entries_.begin(); }
  [[nodiscard]] iterator end() { return entries_.end(); }
  [[nodiscard]] const_iterator begin() const { return entries_.begin(); }
  [[nodiscard]] const_iterator end() const { return entries_.end(); }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };

  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>> index_;
};

}  // namespace moravin
