// A record box of one record type: the typed face of HiveBox. The box and the callers share
// the record objects. UI thread.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "storage/hive_db/hive_box.h"
#include "utils/logger.h"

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

  // Takes back what a caller changed beside the box for a gathered record (its maps)
  // when the record's write fails after put() reported it stored.
  using Undo = std::function<void()>;

  // Stores one record under `key` (one frame appended; an unchanged record still appends).
  // Inside a batch it is only gathered, and reported as stored: should the batch's write
  // fail, `undo` (may be empty) runs then, the undos of a failed write newest first, so a
  // caller's state returns to what the disk holds.
  [[nodiscard]] HiveStatus put(const HiveKey& key, std::shared_ptr<T> record, Undo undo = nullptr) {
    if (batchDepth_ > 0) {
      pending_.emplace_back(key, std::move(record));
      if (undo) undos_.push_back(std::move(undo));
      return HiveStatus::success();
    }
    return box_->putAll({{key, std::static_pointer_cast<void>(std::move(record))}});
  }

  // While a batch lives, put() and putAll() gather their records, and the outermost batch
  // writes them in one frame (an append with its sync per record made large imports and
  // first syncs slow). Reads see the box as it was until then: the services read their
  // maps, which they update at once. Keep a batch within one main-loop turn, so a write
  // never waits on the user.
  class Batch final {
   public:
    explicit Batch(RecordBox& box) : box_(&box) { ++box.batchDepth_; }
    Batch(Batch&& other) noexcept : box_(std::exchange(other.box_, nullptr)) {}
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    Batch& operator=(Batch&&) = delete;
    ~Batch() {
      const HiveStatus status = commit();
      if (!status.isOk()) Logger::error("storage", "gathered records not written: {}", status.message());
    }

    // Ends the batch: the outermost one writes what was gathered. Nested ones report success.
    HiveStatus commit() {
      RecordBox* box = std::exchange(box_, nullptr);
      if (box == nullptr || --box->batchDepth_ > 0) return HiveStatus::success();
      return box->flushPending();
    }

   private:
    RecordBox* box_;
  };
  [[nodiscard]] Batch batch() { return Batch(*this); }

  // Stores all entries as one batch, in the given order.
  [[nodiscard]] HiveStatus putAll(const Entries& entries) {
    if (batchDepth_ > 0) {
      pending_.insert(pending_.end(), entries.begin(), entries.end());
      return HiveStatus::success();
    }
    HiveBox::Entries raw;
    raw.reserve(entries.size());
    for (const auto& [key, record] : entries) raw.emplace_back(key, std::static_pointer_cast<void>(record));
    return box_->putAll(raw);
  }

  // Stores all entries in the given order with the box's writer thread doing the disk
  // work (see HiveBox::putAllQueued); records gathered by a batch are written first.
  void putAllQueued(const Entries& entries, HiveBox::WriteDone done) {
    if (HiveStatus written = flushPending(); !written.isOk()) {
      if (done) done(written);
      return;
    }
    HiveBox::Entries raw;
    raw.reserve(entries.size());
    for (const auto& [key, record] : entries) raw.emplace_back(key, std::static_pointer_cast<void>(record));
    box_->putAllQueued(raw, std::move(done));
  }

  // Deletes the keys the box holds. Gathered records are written first, so a deleted key
  // is not brought back when the batch ends.
  [[nodiscard]] HiveStatus deleteAll(const std::vector<HiveKey>& keys) {
    if (HiveStatus written = flushPending(); !written.isOk()) return written;
    return box_->deleteAll(keys);
  }

  [[nodiscard]] HiveBox& box() { return *box_; }
  [[nodiscard]] const HiveBox& box() const { return *box_; }

 private:
  HiveStatus flushPending() {
    if (pending_.empty()) return HiveStatus::success();
    HiveBox::Entries raw;
    raw.reserve(pending_.size());
    for (auto& [key, record] : pending_) raw.emplace_back(key, std::static_pointer_cast<void>(std::move(record)));
    pending_.clear();
    std::vector<Undo> undos = std::exchange(undos_, {});
    HiveStatus status = box_->putAll(raw);
    if (!status.isOk()) {
      // The box took none of them (a failed write changes nothing): neither may the callers.
      for (auto undo = undos.rbegin(); undo != undos.rend(); ++undo) (*undo)();
    }
    return status;
  }

  std::unique_ptr<HiveBox> box_;
  int batchDepth_ = 0;
  Entries pending_;
  std::vector<Undo> undos_;  // of the gathered records, in the order they were put
};

}  // namespace moravin
