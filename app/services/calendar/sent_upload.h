// The upload of a record whose answer has not come yet: the text its page sent and the id
// it went with, kept beside the record, on the disk, from the write before the page goes
// until its outcome is known. The service keeps a receipt of each upload it stores, by
// that id: a device that heard nothing (a dropped connection, a time-out, a quit or a
// crash in between) asks for it rather than guess from what the service holds. Days,
// notes and events alike; only their members differ (SentMembers). Pure functions over
// records; any thread.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "services/calendar/usermodel/event_table.h"
#include "services/calendar/usermodel/item_table.h"
#include "services/calendar/usermodel/note_table.h"

namespace moravin {

// The members a record kind keeps its unanswered upload in, and its server time.
template <class Record>
struct SentMembers;

template <>
struct SentMembers<ItemTable> {
  static constexpr auto text = &ItemTable::it_sent;
  static constexpr auto id = &ItemTable::it_sent_id;
  static constexpr auto serverTime = &ItemTable::it_stime;
};

template <>
struct SentMembers<NoteTable> {
  static constexpr auto text = &NoteTable::nt_sent;
  static constexpr auto id = &NoteTable::nt_sent_id;
  static constexpr auto serverTime = &NoteTable::nt_stime;
};

template <>
struct SentMembers<EventTable> {
  static constexpr auto text = &EventTable::ev_sent;
  static constexpr auto id = &EventTable::ev_sent_id;
  static constexpr auto serverTime = &EventTable::ev_stime;
};

template <class Record>
class SentUpload {
  using M = SentMembers<Record>;

 public:
  SentUpload() = delete;

  // An upload of `record` is about to go with `text` under `id`.
  static void mark(Record& record, std::string text, std::string id) {
    record.*M::text = std::move(text);
    record.*M::id = std::move(id);
  }
  // Its outcome is known (or it never went): the record holds no unanswered upload.
  static void drop(Record& record) {
    (record.*M::text).reset();
    (record.*M::id).reset();
  }
  // The id of the record's unanswered upload; nullptr when it holds none. A text kept
  // without an id (left by a build that kept no ids) names no upload the service can
  // answer for: the record is then an unsent edit like any other, and its next upload
  // replaces the text.
  [[nodiscard]] static const std::string* id(const Record& record) {
    return record.*M::text && record.*M::id ? &*(record.*M::id) : nullptr;
  }
  // The text of that upload; nullptr when it holds none (as id()).
  [[nodiscard]] static const std::string* text(const Record& record) {
    return id(record) != nullptr ? &*(record.*M::text) : nullptr;
  }

  // `record`, about to be saved over `stored`, keeps the unanswered upload of `stored`
  // when it is an edit of the same server version made from a copy loaded before that
  // upload went: until the service's word on it comes, it must not be sent again nor
  // forgotten.
  static void carry(const Record* stored, Record& record) {
    if (stored == nullptr || stored == &record || record.*M::text || !(stored->*M::text)) return;
    if (stored->*M::serverTime != record.*M::serverTime) return;
    record.*M::text = stored->*M::text;
    record.*M::id = stored->*M::id;
  }
};

}  // namespace moravin
