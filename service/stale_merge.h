// The policy for an upload made from an older version of a record than the service's
// current one (a stale upload): it never replaces the current version but is merged with
// it against the version the device started from, so neither device's change is lost.
// The versions are read as stored with the store's mutex held; they are parsed and merged,
// which takes long for a large text, with it let go, and the merge is made again should
// the record be stored meanwhile (readAgainst() tells). Once made, only the merge is kept:
// a page of large notes holds the versions of the notes being merged, not of all.
//
//   StaleMerge merge = StaleMerge::read(store, kind, mid, record, store.recordHead(mid, kind, key));  // mutex held
//   merge.make(kind, record);                                                                        // let go
//   if (merge.stale) { ... store *merge.merged ... }
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "service/service_store.h"

namespace moravin::service {

struct StaleMerge {
  using Json = nlohmann::ordered_json;

  std::optional<std::int64_t> against;  // the time of the current version read; none: none stored
  bool stale = false;                   // made from an older version than that: merged
  std::optional<std::string> baseText;  // the version the device started from, as stored, when kept (until made)
  std::string currentText;              // the current version as stored (when stale, until made)
  std::size_t currentBytes = 0;         // its size as stored
  std::optional<Json> merged;           // made from the three (once made)

  // What `record` is merged with, `kept` being its current version (its body is not
  // used: what a merge needs is read here). Mutex held.
  [[nodiscard]] static StaleMerge read(ServiceStore& store, RecordKind kind, const std::string& mid,
                                       const Json& record, const std::optional<ServiceStore::RecordRow>& kept);
  // Makes the merge of a stale upload and lets go of the versions read; takes no lock.
  void make(RecordKind kind, const Json& record);
  // Whether it was read against `kept`, the record's current version now.
  [[nodiscard]] bool readAgainst(const std::optional<ServiceStore::RecordRow>& kept) const;
  // The bytes of versions read and not yet merged.
  [[nodiscard]] std::size_t bytesHeld() const { return currentText.size() + (baseText ? baseText->size() : 0); }
};

// An upload made from an older version than the current one, combined with the current
// one so that neither device's change is lost. A member the device left as it was in the
// version it started from keeps the current value; a member it changed takes its value
// (the later write, where both changed it); an event's timing counts as one member. The
// lines of the text member are merged three-way, so lines added on either side stay and a
// line deleted on one side and untouched on the other stays deleted. Without a known base
// nothing can be judged unchanged: every member takes the upload's value but the text,
// whose lines of both sides are kept. A note edited on one side stays alive against its
// deletion on the other, as a device's own merge keeps it.
[[nodiscard]] StaleMerge::Json mergedUpload(RecordKind kind, const std::optional<StaleMerge::Json>& base,
                                            const StaleMerge::Json& current, const StaleMerge::Json& upload);

}  // namespace moravin::service
