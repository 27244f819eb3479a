/*
 * Holds a box's records in memory under their keys and records each change as a checksummed frame
 * at the end of the data file. Opening scans the file, decodes the values, on other threads if
 * asked, and settle() replays the frames into index_; the write, delete and compaction methods
 * call settle() first. Writes encode a batch, append it directly or through the writer thread, and
 * point the index at the new frames. Direct file work calls drain() first, because the file
 * belongs to the writer while a batch is under way. Replaced and deleted frames stay in the file
 * as counted waste until compaction copies the live ones into a new file.
 */
#include "storage/hive_db/hive_box.h"

#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "storage/hive_db/binary_reader.h"
#include "storage/hive_db/frame_codec.h"

namespace moravin {

namespace {

// The box pointer is compared for identity and not dereferenced; the key is a copy, so the binding
// does not depend on the index entry it came from.
struct Binding {
  const HiveBox* box;
  HiveKey key;
};

// Which box and key each bound object is stored under. Objects stay alive while bound, since
// the box that binds them holds them.
std::unordered_map<const void*, Binding>& bindings() {
  // One map serves all boxes, which is how a record held by one box is noticed when another is
  // asked to store it. It has no lock: settle() and take() fill it, while decodeFrames() leaves it
  // alone.
  static std::unordered_map<const void*, Binding> map;
  return map;
}

}  // namespace

HiveBox::HiveBox(std::string directory, std::string name, const HiveAdapter& adapter, const HiveRegistry& registry)
    : name_(name), adapter_(adapter), registry_(registry), file_(std::move(directory), std::move(name)) {}

HiveBox::~HiveBox() { close(); }

// The order matters: the decoder is joined before its buffers go, queued batches are settled
// before failed ones are retried, and the writer goes before the file it writes to. readFile()
// also calls this to start from an empty state.
void HiveBox::close() {
  // An open still decoding is dropped: nothing was written since (writes take its records
  // first), so the file holds all of them.
  if (decoding_) {
    if (decoding_->thread.joinable()) decoding_->thread.join();
    decoding_.reset();
  }
  // What was queued still reaches the disk; nobody is left to hear how it went.
  drain();
  if (open_ && !unwritten_.empty()) {
    // The last chance for records whose write failed.
    const HiveStatus status = putAll({});
    if (!status.isOk()) g_warning("box %s: records lost at close: %s", name_.c_str(), status.message().c_str());
  }
  // Destroying the writer clears its callback under the lock, so a delivery already posted to the
  // main context can no longer reach onWritten() on this box.
  writer_.reset();
  queued_.clear();
  answers_.clear();
  unwritten_.clear();
  // Bindings are keyed by raw address. They must go before the records do, or a new object
  // allocated at the same address would seem to be stored here already.
  for (const auto& [key, entry] : index_) unbind(entry.value);
  index_.clear();
  superseded_ = 0;
  supersededBytes_ = 0;
  file_.close();
  open_ = false;
}

void HiveBox::bind(const std::shared_ptr<void>& value, const HiveKey& key) {
  if (adapter_.bindsToBox()) bindings().insert_or_assign(value.get(), Binding{this, key});
}

// Removes the binding only when this box made it, so dropping a record here cannot free it from
// another box.
void HiveBox::unbind(const std::shared_ptr<void>& value) {
  if (!adapter_.bindsToBox()) return;
  const auto it = bindings().find(value.get());
  if (it != bindings().end() && it->second.box == this) bindings().erase(it);
}

// Loads and scans the file without decoding values. A frame with a good checksum but an unreadable
// key fails the open here and the file is not cut; a damaged tail is only noted in the scan, for
// settle() to handle.
HiveStatus HiveBox::readFile() {
  close();
  damage_.reset();
  opened_ = HiveStatus::success();
  auto d = std::make_unique<Decoding>();
  HiveStatus status = file_.open(d->contents);
  if (!status.isOk()) return status;
  d->scan = FrameCodec::scan(d->contents.data(), d->contents.size());
  if (!d->scan.error.empty()) {
    close();
    return HiveStatus::failureAt(file_.dataPath(), "box " + name_ + " cannot be read: " + d->scan.error);
  }
  // The box counts as open from here although index_ is still empty. get() and values() do not
  // settle, so they find nothing until settle() has run.
  decoding_ = std::move(d);
  open_ = true;
  return HiveStatus::success();
}

void HiveBox::decode(Decoding& d) const {
  d.values.resize(d.scan.frames.size());
  d.error = decodeFrames(d, 0, d.scan.frames.size());
}

// Decodes frames [begin, end) and returns the first error, or an empty string. It writes only
// d.values[i] for its own range, which lets several threads share one Decoding. Deletion frames
// keep a null value, so values and frames stay matched by index.
std::string HiveBox::decodeFrames(Decoding& d, size_t begin, size_t end) const {
  for (size_t i = begin; i < end; ++i) {
    const FrameCodec::Frame& frame = d.scan.frames[i];
    if (frame.deleted) continue;
    const auto at = [&frame] { return "frame at " + std::to_string(frame.offset); };
    BinaryReader reader(d.contents.data() + frame.valueOffset, frame.valueLength);
    uint8_t type = 0;
    if (!reader.readByte(type)) return at() + " has no value";
    if (type < BinaryWriter::kRecordBase) {
      return at() + " holds a value of type " + std::to_string(type) + ", not a record";
    }
    // The adapter comes from the type byte in the file, not from adapter_: byte 37 is type id 5,
    // the base being 32. A record stored under a different id is thus accepted as long as that
    // id's adapter yields the same record type.
    const HiveAdapter* adapter = registry_.find(type - BinaryWriter::kRecordBase);
    if (adapter == nullptr) {
      return at() + " holds a record of unregistered type " + std::to_string(type - BinaryWriter::kRecordBase);
    }
    if (adapter->recordType() != adapter_.recordType()) return at() + " holds a record of another type";
    std::string error;
    d.values[i] = adapter->readRecord(reader, error);
    if (!d.values[i]) return at() + ": " + error;
  }
  return {};
}

void HiveBox::decodeInParallel(Decoding& d, const std::function<void()>& setUp) const {
  const size_t frames = d.scan.frames.size();
  d.values.resize(frames);
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  // At least one decoder and at most half the cores: 8 cores allow up to 4, and a single core
  // gives 0, raised to 1. A file with few frames stays with one decoder.
  const size_t decoders =
      std::min<size_t>({kDecoders, std::max<size_t>(1, cores / 2), std::max<size_t>(1, frames / kFramesPerDecoder)});
  // Each decoder writes the values of its own frames alone; the first error in file order
  // is the one told, as a decoder going through them in order would have stopped there.
  std::vector<std::string> errors(decoders);
  std::vector<std::thread> helpers;
  // The slices meet without gaps or overlap: 10 frames over 3 decoders give the bounds 0, 3, 6 and
  // 10, so the sizes are 3, 3 and 4.
  const auto slice = [frames, decoders](size_t k) { return frames * k / decoders; };
  for (size_t k = 1; k < decoders; ++k) {
    try {
      // The helpers hold references to errors, d and setUp, so all of them must be joined before
      // this method returns. Each writes its own slot of errors, which needs no lock.
      helpers.emplace_back([this, &d, &errors, &setUp, k, begin = slice(k), end = slice(k + 1)] {
        if (setUp) setUp();
        errors[k] = decodeFrames(d, begin, end);
      });
    } catch (const std::system_error&) {
      // No thread to spare: this one decodes that slice after its own.
      errors[k] = decodeFrames(d, slice(k), slice(k + 1));
    }
  }
  // The first slice runs on the calling thread, which openInBackground() has already prepared with
  // setUp.
  errors[0] = decodeFrames(d, 0, slice(1));
  for (std::thread& t : helpers) t.join();
  const auto failed = std::find_if(errors.begin(), errors.end(), [](const std::string& e) { return !e.empty(); });
  if (failed != errors.end()) d.error = *failed;
}

HiveStatus HiveBox::open() {
  HiveStatus status = readFile();
  if (!status.isOk()) return status;
  decode(*decoding_);
  return settle();
}

// Returns once the file is read and scanned; a decoding error only shows in the result of
// settle(). The thread's reference to the Decoding stays valid because settle() moves just the
// pointer to it, and both settle() and close() join the thread before freeing it.
HiveStatus HiveBox::openInBackground(std::function<void()> onDecoderThread) {
  HiveStatus status = readFile();
  if (!status.isOk()) return status;
  Decoding& d = *decoding_;
  d.thread = std::thread([this, &d, setUp = std::move(onDecoderThread)] {
    if (setUp) setUp();
    decodeInParallel(d, setUp);
  });
  return HiveStatus::success();
}

// Finishes an open on the calling thread: joins the decoder, replays the frames and cuts off a
// damaged tail. Later calls return the remembered result, so a failed open keeps giving its own
// reason until the file is read again.
HiveStatus HiveBox::settle() {
  if (!decoding_) return opened_;
  // Taken out of the member first, so that a close() on the failure paths below does not find a
  // decoding still pending.
  const std::unique_ptr<Decoding> d = std::move(decoding_);
  if (d->thread.joinable()) d->thread.join();
  if (!d->error.empty()) {
    close();
    opened_ = HiveStatus::failureAt(file_.dataPath(), "box " + name_ + " cannot be read: " + d->error);
    return opened_;
  }

  // Replays in file order, so the last frame of a key decides. With frames A (40 bytes), A (50
  // bytes) and a deletion of A (13 bytes), the second frame adds 40 superseded bytes and the
  // deletion adds 50 + 13, giving 103 bytes, two superseded entries and no live key.
  for (size_t i = 0; i < d->scan.frames.size(); ++i) {
    const FrameCodec::Frame& frame = d->scan.frames[i];
    if (frame.deleted) {
      const auto it = index_.find(frame.key);
      if (it != index_.end()) {
        unbind(it->second.value);
        supersededBytes_ += it->second.length + frame.length;
        index_.erase(it);
        ++superseded_;
      }
      continue;
    }
    auto [it, inserted] = index_.try_emplace(frame.key);
    if (!inserted) {
      unbind(it->second.value);
      ++superseded_;
      supersededBytes_ += it->second.length;
    }
    it->second = Entry{std::move(d->values[i]), frame.offset, frame.length};
    bind(it->second.value, frame.key);
  }

  if (d->scan.damaged) {
    std::printf("Recovering corrupted box.\n");
    std::fflush(stdout);
    std::string copyPath;
    HiveStatus status = file_.truncateDamaged(d->scan.goodEnd, copyPath);
    if (!status.isOk()) {
      // Without a copy the tail is not cut: the box stays closed instead of losing it.
      close();
      opened_ = std::move(status);
      return opened_;
    }
    // Counted from the bytes read at open, since the tail is gone from the data file by now.
    const size_t lost = FrameCodec::countLostRecords(d->contents.data(), d->contents.size(), d->scan.goodEnd);
    g_warning("box %s: damaged data after byte %zu (%zu records) was cut off; the whole file was kept as %s",
              name_.c_str(), d->scan.goodEnd, lost, copyPath.c_str());
    damage_ = Damage{name_, file_.dataPath(), copyPath, lost};
  }
  return opened_;
}

// The returned pointers share the held records. Changing a record through one writes nothing by
// itself; it has to be put again.
std::vector<std::shared_ptr<void>> HiveBox::values() const {
  std::vector<std::shared_ptr<void>> out;
  out.reserve(index_.size());
  for (const auto& [key, entry] : index_) out.push_back(entry.value);
  return out;
}

std::shared_ptr<void> HiveBox::get(const HiveKey& key) const {
  const auto it = index_.find(key);
  return it == index_.end() ? nullptr : it->second.value;
}

// Changes nothing, so a refused batch leaves the bindings as they were. Storing a record again
// under its own key in this box is allowed.
HiveStatus HiveBox::checkBindings(const Entries& entries) const {
  if (!adapter_.bindsToBox()) return HiveStatus::success();
  std::unordered_map<const void*, const HiveKey*> inBatch;
  for (const auto& [key, value] : entries) {
    const auto bound = bindings().find(value.get());
    if (bound != bindings().end() && (bound->second.box != this || !(bound->second.key == key))) {
      return HiveStatus::failure("the record stored under " + bound->second.key.toString() +
                                 " cannot also be stored under " + key.toString() +
                                 (bound->second.box != this ? " in box " + name_ : ""));
    }
    // Catches what the bindings cannot show yet: an unbound record given under keys 1 and 2 in the
    // same batch.
    const auto [it, fresh] = inBatch.emplace(value.get(), &key);
    if (!fresh && !(*it->second == key)) {
      return HiveStatus::failure("one record cannot be stored under two keys (" + it->second->toString() + ", " +
                                 key.toString() + ")");
    }
  }
  return HiveStatus::success();
}

// Encodes the entries into `out` and gives each frame's start and length in `placed`, the start
// counted from the beginning of `out`. Callers turn it into a file offset once they know where the
// batch lands. After a failure `out` may hold some frames, and the callers discard it.
HiveStatus HiveBox::encode(const Entries& entries, BinaryWriter& out,
                           std::vector<std::pair<uint64_t, uint32_t>>& placed) const {
  for (const auto& [key, value] : entries) {
    if (!value) return HiveStatus::failure("no record to store under " + key.toString());
  }
  HiveStatus status = checkBindings(entries);
  if (!status.isOk()) {
    g_warning("box %s: %s", name_.c_str(), status.message().c_str());
    return status;
  }
  placed.reserve(entries.size());
  // For an integer key and a 20-byte payload the frame takes 4 (length) + 5 (key) + 1 (type) + 20
  // + 4 (checksum) = 34 bytes, so two such entries are placed at (0, 34) and (34, 34).
  for (const auto& [key, value] : entries) {
    const size_t start = out.size();
    status = FrameCodec::append(out, key, [&, &record = value](BinaryWriter& w) {
      w.writeByte(static_cast<uint8_t>(BinaryWriter::kRecordBase + adapter_.typeId()));
      adapter_.writeRecord(w, record.get());
    });
    if (!status.isOk()) {
      g_warning("box %s: %s", name_.c_str(), status.message().c_str());
      return status;
    }
    placed.emplace_back(start, static_cast<uint32_t>(out.size() - start));
  }
  return HiveStatus::success();
}

// Puts records whose write failed ahead of the new entries. If both hold the same key, the newer
// frame comes later in the file and wins on replay, and take() counts the older one as superseded.
HiveBox::Entries HiveBox::withUnwritten(const Entries& entries) const {
  if (unwritten_.empty()) return entries;
  Entries all;
  all.reserve(unwritten_.size() + entries.size());
  for (const HiveKey& key : unwritten_) {
    const auto it = index_.find(key);
    // A key deleted after its failed write is still listed in unwritten_ but has no index entry,
    // and must not be brought back.
    if (it != index_.end() && it->second.batch == kUnwritten) all.emplace_back(key, it->second.value);
  }
  all.insert(all.end(), entries.begin(), entries.end());
  return all;
}

// Makes the index follow frames that were written or queued; placed[i] belongs to entries[i]. For
// a queued batch the stored offset is still relative to the batch, and settleWrites() completes
// it.
void HiveBox::take(const Entries& entries, const std::vector<std::pair<uint64_t, uint32_t>>& placed,
                   uint64_t batch) {
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto& [key, value] = entries[i];
    auto [it, inserted] = index_.try_emplace(key);
    if (!inserted) {
      // The same object put again keeps its binding; a different one takes the key over, so the
      // old record's binding is removed before the entry lets go of it.
      if (it->second.value != value) unbind(it->second.value);
      // A key carried again after a failed write replaces nothing in the file.
      if (it->second.batch != kUnwritten) {
        ++superseded_;
        supersededBytes_ += it->second.length;
      }
    }
    it->second = Entry{value, placed[i].first, placed[i].second, batch};
    bind(value, key);
    unwritten_.erase(key);
  }
}

HiveStatus HiveBox::appendFrames(const Entries& entries, std::vector<std::pair<uint64_t, uint32_t>>& placed) {
  scratch_.clear();
  HiveStatus status = encode(entries, scratch_, placed);
  if (status.isOk()) {
    // file_.size() is the end before the append, so this must come first: with 1000 bytes in the
    // file, starts 0 and 34 become 1000 and 1034.
    for (auto& place : placed) place.first += file_.size();
    status = file_.append(scratch_.data(), scratch_.size());
    if (!status.isOk()) {
      g_warning("box %s: write failed, nothing was stored: %s", name_.c_str(), status.message().c_str());
    }
  }
  scratch_.clear();
  // The buffer is kept for the next write unless a large batch made it grow past the limit; then
  // its memory is given back.
  if (scratch_.capacity() > kScratchKeptBytes) scratch_ = BinaryWriter();
  return status;
}

// Returns after the frames are on disk. On failure the index is untouched and get() still gives
// the previous records.
HiveStatus HiveBox::putAll(const Entries& given) {
  if (HiveStatus opened = settle(); !opened.isOk()) return opened;
  if (!open_) return HiveStatus::failure("box " + name_ + " is not open");
  // Must come before withUnwritten(), as settling the queue may add keys whose write has just
  // failed.
  drain();
  const Entries entries = withUnwritten(given);
  if (entries.empty()) return HiveStatus::success();

  std::vector<std::pair<uint64_t, uint32_t>> placed;
  HiveStatus status = appendFrames(entries, placed);
  if (!status.isOk()) return status;
  take(entries, placed, kOnDisk);
  compactIfNeeded();
  return HiveStatus::success();
}

// Updates the index at once, so get() sees the records before they are on disk. Errors found
// before queueing are answered inside this call, the others through onWritten() or flush(). Unlike
// putAll() it does not wait for earlier batches.
void HiveBox::putAllQueued(const Entries& given, WriteDone done) {
  auto answerNow = [&](HiveStatus status) {
    if (done) done(status);
  };
  if (HiveStatus opened = settle(); !opened.isOk()) return answerNow(std::move(opened));
  if (!open_) return answerNow(HiveStatus::failure("box " + name_ + " is not open"));
  const Entries entries = withUnwritten(given);
  if (entries.empty()) return answerNow(HiveStatus::success());

  BinaryWriter batch;
  std::vector<std::pair<uint64_t, uint32_t>> placed;
  HiveStatus status = encode(entries, batch, placed);
  if (!status.isOk()) return answerNow(std::move(status));

  if (!writer_) writer_ = std::make_unique<BoxWriter>(file_, [this] { onWritten(); });
  const uint64_t number = writer_->enqueue(batch.takeBytes());
  take(entries, placed, number);
  // Registering after enqueue() loses no outcome: the writer thread only stores it, and it is
  // collected on this thread.
  Queued& queued = queued_[number];
  queued.keys.reserve(entries.size());
  for (const auto& entry : entries) queued.keys.push_back(entry.first);
  queued.done = std::move(done);
}

// Afterwards the file may be used directly. The `done` callbacks are not run here, only moved to
// answers_, so no caller's code runs in the middle of a write, delete or compaction.
void HiveBox::drain() {
  if (!writer_) return;
  writer_->wait();
  settleWrites();
}

void HiveBox::settleWrites() {
  if (!writer_) return;
  for (BoxWriter::Outcome& outcome : writer_->take()) {
    const auto queued = queued_.find(outcome.batch);
    if (queued == queued_.end()) continue;
    const bool ok = outcome.status.isOk();
    for (const HiveKey& key : queued->second.keys) {
      const auto it = index_.find(key);
      // Replaced or deleted since: a later frame holds the key.
      if (it == index_.end() || it->second.batch != outcome.batch) continue;
      if (ok) {
        // A frame at 34 in a batch that landed at 1000 is now at 1034. A key listed twice in the
        // batch is skipped the second time, because its batch number has changed, so the start is
        // added once.
        it->second.offset += outcome.start;
        it->second.batch = kOnDisk;
      } else {
        it->second.batch = kUnwritten;
        unwritten_.insert(key);
      }
    }
    if (!ok) {
      g_warning("box %s: a queued write failed, its records are kept for the next write: %s", name_.c_str(),
                outcome.status.message().c_str());
    }
    if (queued->second.done) answers_.emplace_back(std::move(queued->second.done), std::move(outcome.status));
    queued_.erase(queued);
  }
}

void HiveBox::answerWrites() {
  // Answered from a list of their own: an answer may queue the next write.
  auto answers = std::exchange(answers_, {});
  for (auto& [done, status] : answers) done(status);
}

// The answers run before the check below because they may queue another batch or close the box.
void HiveBox::onWritten() {
  settleWrites();
  answerWrites();
  // Compaction moves frames, so it waits until no batch is on its way to the file.
  if (open_ && queued_.empty()) compactIfNeeded();
}

// Blocks until the queue is written and runs the callbacks before returning. Records whose write
// failed stay in memory for a later write; they are not retried here.
void HiveBox::flush() {
  drain();
  answerWrites();
}

HiveStatus HiveBox::deleteAll(const std::vector<HiveKey>& keys) {
  if (HiveStatus opened = settle(); !opened.isOk()) return opened;
  if (!open_) return HiveStatus::failure("box " + name_ + " is not open");
  drain();
  std::vector<HiveKey> held;
  for (const auto& key : keys) {
    // Absent and repeated keys are dropped: keys 1, 1 and 9 with only 1 held give one deletion
    // frame. A repeat would otherwise look up an index entry already erased below.
    if (index_.count(key) != 0 && std::find(held.begin(), held.end(), key) == held.end()) held.push_back(key);
  }
  if (held.empty()) return HiveStatus::success();

  BinaryWriter batch;
  for (const auto& key : held) {
    HiveStatus status = FrameCodec::append(batch, key, nullptr);
    if (!status.isOk()) return status;  // cannot happen: held keys were stored
  }
  HiveStatus status = file_.append(batch.data(), batch.size());
  if (!status.isOk()) {
    g_warning("box %s: write failed, nothing was deleted: %s", name_.c_str(), status.message().c_str());
    return status;
  }
  // Deletion frames are waste as soon as they are written, since compaction copies none of them.
  supersededBytes_ += batch.size();
  for (const auto& key : held) {
    const auto it = index_.find(key);
    unbind(it->second.value);
    supersededBytes_ += it->second.length;
    index_.erase(it);
    ++superseded_;
  }
  compactIfNeeded();
  return HiveStatus::success();
}

// Expects no batch under way, as it reads the file size. A failed compaction is only logged: the
// write or deletion before it has already succeeded.
void HiveBox::compactIfNeeded() {
  // No live key left: every entry is superseded, so the ratio is unbounded.
  const bool manySuperseded =
      superseded_ > kCompactMinSuperseded &&
      (index_.empty() || static_cast<double>(superseded_) / static_cast<double>(index_.size()) > kCompactRatio);
  // Clamped at 0 because the subtraction is unsigned. With 1000 bytes in the file and 600
  // superseded, 400 are live, so the second half of the byte test holds.
  const uint64_t liveBytes = file_.size() > supersededBytes_ ? file_.size() - supersededBytes_ : 0;
  const bool bigSuperseded = supersededBytes_ > kCompactMinSupersededBytes && supersededBytes_ > liveBytes;
  if (!manySuperseded && !bigSuperseded) return;
  const HiveStatus status = compact();
  if (!status.isOk()) g_warning("box %s: %s", name_.c_str(), status.message().c_str());
}

// Copies the live frames as raw bytes; their checksums cover only the frame itself and stay valid
// at a new offset. Deletion frames can be left out because the older frames they cancel are left
// out too.
HiveStatus HiveBox::compact() {
  if (HiveStatus opened = settle(); !opened.isOk()) return opened;
  if (!open_) return HiveStatus::failure("box " + name_ + " is not open");
  drain();
  if (!unwritten_.empty()) {
    // Records whose write failed have no frame to copy yet: write them first.
    if (HiveStatus written = putAll({}); !written.isOk()) {
      return HiveStatus::failure("Could not compact box: " + written.message());
    }
  }
  std::vector<Entry*> live;
  live.reserve(index_.size());
  uint64_t total = 0;
  for (auto& [key, entry] : index_) {
    live.push_back(&entry);
    total += entry.length;
  }
  // Reads forward and keeps the file order. Live frames of 34 bytes at 0 and 68 become 68 bytes of
  // contents with new offsets 0 and 34.
  std::sort(live.begin(), live.end(), [](const Entry* a, const Entry* b) { return a->offset < b->offset; });

  std::vector<uint8_t> contents(total);
  std::vector<uint64_t> newOffsets;
  newOffsets.reserve(live.size());
  uint64_t at = 0;
  for (const Entry* entry : live) {
    const HiveStatus status = file_.readAt(entry->offset, entry->length, contents.data() + at);
    if (!status.isOk()) return HiveStatus::failure("Could not compact box: " + status.message());
    newOffsets.push_back(at);
    at += entry->length;
  }
  const HiveStatus status = file_.replaceWith(contents);
  if (!status.isOk()) return HiveStatus::failure("Could not compact box: " + status.message());
  // The new offsets are applied only after the file has been replaced; until then a failure leaves
  // the index matching the old file.
  for (size_t i = 0; i < live.size(); ++i) live[i]->offset = newOffsets[i];
  superseded_ = 0;
  supersededBytes_ = 0;
  return HiveStatus::success();
}

}  // namespace moravin
