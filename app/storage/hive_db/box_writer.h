// Appends batches of frames to one box's data file on a thread of its own, in the order
// they were queued, so a large write and its flush to the disk never hold the UI thread.
// Each outcome (where the batch landed, or why it did not) is kept until the owner takes
// it, and the owner's `ready` runs on the main context that made the writer whenever
// outcomes are waiting. While anything is queued or being written the file belongs to
// the writer: the owner touches it only after wait(). Made, used and destroyed on the UI
// thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "storage/hive_db/box_file.h"
#include "storage/hive_db/hive_status.h"

namespace moravin {

class BoxWriter {
 public:
  struct Outcome {
    std::uint64_t batch = 0;  // the number enqueue() gave
    HiveStatus status = HiveStatus::success();
    std::uint64_t start = 0;  // the file offset of the batch's first byte, when written
  };

  // `file` must outlive the writer. `ready` is not called after the writer is gone.
  BoxWriter(BoxFile& file, std::function<void()> ready);
  // Waits for what is queued to reach the file, then stops the thread. Outcomes not
  // taken by then are dropped.
  ~BoxWriter();
  BoxWriter(const BoxWriter&) = delete;
  BoxWriter& operator=(const BoxWriter&) = delete;

  // Queues `bytes` after everything queued before; returns the batch's number (from 1).
  std::uint64_t enqueue(std::vector<uint8_t> bytes);
  // Blocks until nothing is queued or being written.
  void wait();
  // The outcomes not yet taken, in the order the batches were queued.
  [[nodiscard]] std::vector<Outcome> take();
  // Whether a batch is queued or being written.
  [[nodiscard]] bool busy() const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace moravin
