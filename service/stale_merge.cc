#include "service/stale_merge.h"

#include <algorithm>
#include <iterator>

#include "app/utils/markdown/mark_down.h"
#include "app/utils/wire_text/wire_text.h"
#include "service/store_statement.h"
#include "service/sync_wire.h"

namespace moravin::service {
namespace {

using Json = StaleMerge::Json;
using wire::integer;
using wire::text;

// The member of text lines that a merge combines line by line; the others are merged
// whole, member by member. Events are one record, merged member by member.
const char* linesKey(RecordKind kind) {
  switch (kind) {
    case RecordKind::data: return "sContent";
    case RecordKind::note: return "content";
    case RecordKind::event: return nullptr;
  }
  return nullptr;
}

// An event's timing: its start and end texts, which carry the time of day (midnight for
// an all-day event) and the zone's offset. They go together in a merge: a start from one
// device and an end from the other can make an event that ends before it starts.
constexpr const char* kEventTiming[] = {"e_start", "e_end"};

bool isEventTiming(const std::string& key) {
  return std::find(std::begin(kEventTiming), std::end(kEventTiming), key) != std::end(kEventTiming);
}

constexpr std::int64_t kStatusDeleted = 2;

}  // namespace

Json mergedUpload(RecordKind kind, const std::optional<Json>& base, const Json& current, const Json& upload) {
  Json out = current.is_object() ? current : Json::object();
  const auto changed = [&base](const std::string& key, const Json& value) {
    if (!base) return true;
    const auto b = base->find(key);
    return b == base->end() ? !value.is_null() : *b != value;
  };
  const char* lines = linesKey(kind);
  const bool timed = kind == RecordKind::event;
  for (const auto& [key, value] : upload.items()) {
    if ((lines != nullptr && key == lines) || (timed && isEventTiming(key)) || !changed(key, value)) continue;
    out[key] = value;
  }
  if (timed) {
    const auto uploaded = [&upload](const char* key) { return upload.contains(key) ? upload[key] : Json(nullptr); };
    const bool timingChanged = std::any_of(std::begin(kEventTiming), std::end(kEventTiming),
                                           [&](const char* key) { return changed(key, uploaded(key)); });
    for (const char* key : kEventTiming) {
      if (!timingChanged) break;
      if (upload.contains(key)) {
        out[key] = upload[key];
      } else {
        out.erase(key);
      }
    }
  }
  if (lines != nullptr) {
    const auto textOf = [lines](const Json& record) -> std::optional<std::string> {
      const auto it = record.is_object() ? record.find(lines) : record.end();
      if (it == record.end() || it->is_null()) return std::string();
      if (!it->is_string()) return std::nullopt;
      WireText::Result decoded = WireText::decode(it->get<std::string>());
      if (decoded.error != nullptr) return std::nullopt;
      return std::move(decoded.text);
    };
    const auto baseText = base ? textOf(*base) : std::optional<std::string>(std::string());
    const auto mine = textOf(current);
    const auto theirs = textOf(upload);
    if (baseText && mine && theirs) {
      if (*mine != *theirs) {
        WireText::Result encoded = WireText::encode(MarkDown::mergeThreeWay(*baseText, *mine, *theirs));
        if (encoded.error == nullptr) out[lines] = std::move(encoded.text);
      } else if (upload.contains(lines)) {
        out[lines] = upload[lines];
      }
    } else if (upload.contains(lines) && changed(lines, upload[lines])) {
      // A text that is not in the wire form cannot be merged by lines: the later write.
      out[lines] = upload[lines];
    }
  }
  if (kind == RecordKind::note && integer(out, "status") == kStatusDeleted) {
    // Deleted by one side: an edit of the text on the other keeps the note.
    const Json& other = integer(upload, "status") == kStatusDeleted ? current : upload;
    // Without a base, texts that differ may hold an edit: the note is kept.
    const Json& before = base ? *base : (&other == &current ? upload : current);
    const bool edited = text(before, "content") != text(other, "content") || text(before, "title") != text(other, "title");
    if (integer(other, "status") != kStatusDeleted && edited) out["status"] = other["status"];
  }
  return out;
}


StaleMerge StaleMerge::read(ServiceStore& store, RecordKind kind, const std::string& mid, const Json& record,
                            const std::optional<ServiceStore::RecordRow>& kept) {
  // An upload from a version older than the current one (or from none, where one is
  // stored) is merged; one from the current version, or from a later one the service no
  // longer holds, replaces it.
  StaleMerge merge;
  if (!kept) return merge;
  merge.against = kept->time;
  const std::int64_t from = integer(record, recordTimeKey(kind));
  merge.stale = from < kept->time;
  if (merge.stale) {
    if (from > 0) merge.baseText = store.versionTextAt(mid, kind, kept->key, from);
    // An event is one record: without the version it was made from nothing tells which
    // of its members the device changed, and the later upload stands whole.
    merge.stale = merge.baseText || kind != RecordKind::event;
  }
  if (merge.stale) merge.currentText = store.recordText(mid, kind, kept->key).value_or(std::string());
  merge.currentBytes = merge.currentText.size();
  return merge;
}

void StaleMerge::make(RecordKind kind, const Json& record) {
  if (stale) {
    const std::optional<Json> base = baseText ? std::optional<Json>(parsed(*baseText)) : std::nullopt;
    merged = mergedUpload(kind, base, parsed(currentText), record);
  }
  baseText.reset();
  std::string().swap(currentText);
}

bool StaleMerge::readAgainst(const std::optional<ServiceStore::RecordRow>& kept) const {
  return against == (kept ? std::optional<std::int64_t>(kept->time) : std::nullopt);
}

}  // namespace moravin::service
