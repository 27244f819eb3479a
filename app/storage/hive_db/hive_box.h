// One record box: every live key with its record object in memory (sorted by key), backed by
// a data file of appended frames. The objects are shared with the callers: a changed object
// is what the box hands out, and reaches the file when it is put again. Records of an adapter
// that binds objects (notes) stay bound to one box and key. Writes may be queued to the
// box's writer thread (putAllQueued); every other write, compaction and close first wait
// for the queued ones, so the file holds the frames in the order they were made. A box may
// decode its records on a thread of its own while the UI thread goes on (openInBackground);
// settle() is where they are waited for, and the reads see them only after it. UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "storage/hive_db/binary_writer.h"
#include "storage/hive_db/box_file.h"
#include "storage/hive_db/box_writer.h"
#include "storage/hive_db/frame_codec.h"
#include "storage/hive_db/hive_adapter.h"
#include "storage/hive_db/hive_key.h"
#include "storage/hive_db/hive_registry.h"
#include "storage/hive_db/hive_status.h"

namespace moravin {

class BinaryWriter;

class HiveBox {
 public:
  // Compaction runs after a write once more than this many entries were superseded...
  static constexpr size_t kCompactMinSuperseded = 60;
  // ...and they exceed this share of the live keys.
  static constexpr double kCompactRatio = 0.15;
  // It also runs once the superseded frames take more bytes than this and more than the
  // live ones: a few saves of a large record (a long note, a day of thousands of lines)
  // would otherwise leave dozens of its old copies in the file before the count is reached.
  static constexpr uint64_t kCompactMinSupersededBytes = 4u << 20;
  // A background open decodes on up to this many threads (at most half the cores), each
  // taking at least kFramesPerDecoder frames: a heavy box's records take most of their
  // decoding time in faulting in fresh memory, which threads do side by side, and the
  // first screen waits for them.
  static constexpr size_t kDecoders = 4;
  static constexpr size_t kFramesPerDecoder = 2'000;

  using Entries = std::vector<std::pair<HiveKey, std::shared_ptr<void>>>;

  // `adapter` gives the record type of the box; `registry` tells the type ids in the file.
  HiveBox(std::string directory, std::string name, const HiveAdapter& adapter, const HiveRegistry& registry);
  ~HiveBox();
  HiveBox(const HiveBox&) = delete;
  HiveBox& operator=(const HiveBox&) = delete;

  // What an open cut from a damaged data file.
  struct Damage {
    std::string box;         // the box's name
    std::string file;        // its data file, now cut
    std::string copyPath;    // the whole file as it was found
    size_t lostRecords = 0;  // records the cut tail held (see FrameCodec::countLostRecords)
  };

  // Reads the whole data file. A damaged tail (cut frame, wrong length or checksum) is kept
  // aside in a copy and cut off (see damage()); the frames before it stay. A frame with a
  // good checksum that cannot be read (unknown key or value type, unregistered or foreign
  // record type, short record, a field of the wrong type) fails the open and leaves the
  // file untouched.
  [[nodiscard]] HiveStatus open();
  // The same open with the records decoded on a thread of their own, for a large box read
  // while the program starts: the file is locked, read and checked for damage here, and
  // the records join the box at settle(). Until then the box reads as holding nothing
  // (isOpen() false); a write or compaction settles first, so no frame lands before the
  // ones it follows, and a close drops them. A damaged tail is cut only at the settle; a frame that
  // cannot be read closes the box there and leaves the file untouched. `onDecoderThread`
  // (may be empty) runs first on each decoder thread, to give it what the record reader
  // would otherwise read from this one.
  [[nodiscard]] HiveStatus openInBackground(std::function<void()> onDecoderThread);
  // Waits for the records of a background open and takes them in, or closes the box when
  // one cannot be read; tells how the open ended (as open() would have), every time it is
  // asked. Success after an open() or when nothing is pending.
  [[nodiscard]] HiveStatus settle();
  // What the last open cut, if anything (known once settled).
  [[nodiscard]] const std::optional<Damage>& damage() const { return damage_; }
  // Waits for the queued writes to reach the disk (their `done` is not called: the
  // box's users are going too), tries once more to write records whose write failed,
  // then releases the files, the lock and the objects'
  // bindings.
  void close();
  // Open with its records taken in (a background open: after settle()).
  [[nodiscard]] bool isOpen() const { return open_ && !decoding_; }

  // The records in key order (integer keys first, then texts by UTF-16 code units).
  [[nodiscard]] std::vector<std::shared_ptr<void>> values() const;
  [[nodiscard]] std::shared_ptr<void> get(const HiveKey& key) const;
  [[nodiscard]] size_t length() const { return index_.size(); }

  // Writes one frame per entry in one append, then takes the entries into the index. The
  // whole batch is refused when a key is too long, a record is missing or a bound object
  // would change its box or key. A failed write leaves index and file as they were.
  [[nodiscard]] HiveStatus putAll(const Entries& entries);

  using WriteDone = std::function<void(const HiveStatus&)>;
  // The same write off the UI thread: the index takes the entries at once (readers see
  // them) and the frames are appended and flushed on the box's writer thread after the
  // writes queued before them. `done` (may be empty) gets the outcome on a later
  // main-loop turn, once the bytes are on the disk or the write failed. A refused batch
  // (see putAll) is answered at once with nothing taken. A failed write's entries stay in
  // memory and go to the file with the box's next write; until then they are not stored.
  void putAllQueued(const Entries& entries, WriteDone done);
  // Waits for the queued writes to reach the disk and answers their `done`.
  void flush();
  // Whether queued writes are not yet on the disk or not yet answered.
  [[nodiscard]] bool hasQueuedWrites() const { return !queued_.empty(); }
  // One deletion frame per key the box holds (others are skipped; nothing to do writes
  // nothing).
  [[nodiscard]] HiveStatus deleteAll(const std::vector<HiveKey>& keys);

  // Copies the live frames, in file order, into a new file that replaces the data file.
  [[nodiscard]] HiveStatus compact();

  // Frames that replaced or deleted a live key since the file was last compacted.
  [[nodiscard]] size_t supersededCount() const { return superseded_; }
  // The bytes of those frames (deletion frames included).
  [[nodiscard]] uint64_t supersededBytes() const { return supersededBytes_; }
  [[nodiscard]] const std::string& name() const { return name_; }
  [[nodiscard]] const BoxFile& file() const { return file_; }

 private:
  // A queued frame's `offset` counts from the start of its batch until the batch lands.
  static constexpr uint64_t kOnDisk = 0;
  static constexpr uint64_t kUnwritten = UINT64_MAX;  // its batch failed
  struct Entry {
    std::shared_ptr<void> value;
    uint64_t offset = 0;
    uint32_t length = 0;
    uint64_t batch = kOnDisk;  // else the queued batch holding the frame, or kUnwritten
  };
  struct Queued {
    std::vector<HiveKey> keys;
    WriteDone done;
  };
  // An open's file contents and what was decoded from them (on the decoder thread, which
  // alone touches them until it is joined).
  struct Decoding {
    std::vector<uint8_t> contents;
    FrameCodec::Scan scan;
    std::vector<std::shared_ptr<void>> values;  // one per frame in file order; none for a deletion
    std::string error;                          // why a frame could not be read
    std::thread thread;
  };

  // Reads and scans the data file into decoding_ (the first half of an open).
  [[nodiscard]] HiveStatus readFile();
  // Decodes every record frame of `d`, stopping at the first that cannot be read.
  void decode(Decoding& d) const;
  // The same, with the frames shared among up to kDecoders threads, each of which runs
  // `setUp` first (this thread is one of them and has run it already).
  void decodeInParallel(Decoding& d, const std::function<void()>& setUp) const;
  // Decodes frames [begin, end) of `d` into its values; on a frame that cannot be read,
  // stops and tells why.
  [[nodiscard]] std::string decodeFrames(Decoding& d, size_t begin, size_t end) const;

  // Checks and encodes `entries` as frames; `placed` gets each frame's offset in `out`
  // and its length.
  [[nodiscard]] HiveStatus encode(const Entries& entries, BinaryWriter& out,
                                  std::vector<std::pair<uint64_t, uint32_t>>& placed) const;
  // Encodes `entries` and appends their frames to the file; `placed` gets each frame's
  // offset in the file and its length.
  [[nodiscard]] HiveStatus appendFrames(const Entries& entries, std::vector<std::pair<uint64_t, uint32_t>>& placed);
  // `entries` after the live entries whose write failed, which go to the file again.
  [[nodiscard]] Entries withUnwritten(const Entries& entries) const;
  // Takes the entries into the index, each with its frame's place and batch.
  void take(const Entries& entries, const std::vector<std::pair<uint64_t, uint32_t>>& placed, uint64_t batch);
  // Waits for the writer to finish what is queued and settles its outcomes.
  void drain();
  // Gives the entries of landed batches their file offsets, marks those of failed ones
  // unwritten and keeps their `done` to be answered.
  void settleWrites();
  // Called on the main loop when outcomes are waiting.
  void onWritten();
  void answerWrites();

  [[nodiscard]] HiveStatus checkBindings(const Entries& entries) const;
  void bind(const std::shared_ptr<void>& value, const HiveKey& key);
  void unbind(const std::shared_ptr<void>& value);
  void compactIfNeeded();

  std::string name_;
  const HiveAdapter& adapter_;
  const HiveRegistry& registry_;
  BoxFile file_;
  std::unique_ptr<BoxWriter> writer_;  // made at the first queued write
  // The frames of putAll(), kept between writes up to kScratchKeptBytes: growing a fresh
  // buffer to the size of a big record (a day of 10,000 lines makes a 1 MB frame) cost
  // tens of milliseconds of copies and page faults per save.
  static constexpr size_t kScratchKeptBytes = 8u << 20;
  BinaryWriter scratch_;
  std::map<uint64_t, Queued> queued_;  // by batch number
  std::vector<std::pair<WriteDone, HiveStatus>> answers_;
  std::set<HiveKey> unwritten_;
  std::map<HiveKey, Entry> index_;
  size_t superseded_ = 0;
  uint64_t supersededBytes_ = 0;
  bool open_ = false;
  std::optional<Damage> damage_;
  std::unique_ptr<Decoding> decoding_;                 // an open whose records are not taken yet
  HiveStatus opened_ = HiveStatus::success();          // how the last open ended
};

}  // namespace moravin
