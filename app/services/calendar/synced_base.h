// What an unsent edit of a day or a note was made from, kept beside the record while the
// edit is unsent: its text, and each member a merge takes whole (a day's colour and
// extras; a note's title, colours, status and type). A download merges against it: a line
// or a member left alone here follows the download, and only what this side changed is
// kept over it. Days and notes keep them alike; only their members differ
// (SyncedMembers). Pure functions over records; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "services/calendar/sent_upload.h"
#include "services/calendar/usermodel/item_table.h"
#include "services/calendar/usermodel/note_table.h"
#include "utils/markdown/mark_down.h"

namespace moravin {

// The members of a record kind the base is kept for.
template <class Record>
struct SyncedMembers;

template <>
struct SyncedMembers<ItemTable> {
  static constexpr auto modified = &ItemTable::it_mtime;
  static constexpr auto serverTime = &ItemTable::it_stime;
  static constexpr auto text = &ItemTable::it_content;
  static constexpr auto textBase = &ItemTable::it_synced;
  // (member, its base) of the members merged whole.
  static constexpr auto whole = std::tuple{std::pair{&ItemTable::it_bgcolor, &ItemTable::it_synced_bgcolor},
                                           std::pair{&ItemTable::it_appinfo, &ItemTable::it_synced_appinfo}};
};

template <>
struct SyncedMembers<NoteTable> {
  static constexpr auto modified = &NoteTable::nt_mtime;
  static constexpr auto serverTime = &NoteTable::nt_stime;
  static constexpr auto text = &NoteTable::nt_content;
  static constexpr auto textBase = &NoteTable::nt_synced;
  static constexpr auto whole = std::tuple{std::pair{&NoteTable::nt_title, &NoteTable::nt_synced_title},
                                           std::pair{&NoteTable::nt_bgcolor, &NoteTable::nt_synced_bgcolor},
                                           std::pair{&NoteTable::nt_info, &NoteTable::nt_synced_info},
                                           std::pair{&NoteTable::nt_status, &NoteTable::nt_synced_status},
                                           std::pair{&NoteTable::nt_type, &NoteTable::nt_synced_type}};
};

template <class Record>
class SyncedBase {
  using M = SyncedMembers<Record>;

 public:
  SyncedBase() = delete;

  // `record`'s base becomes `from` as it stands: what `record` is an edit of. An absent
  // member is based on its empty value ("" or 0), as the wire sends it.
  static void take(Record& record, const Record& from) {
    record.*M::textBase = (from.*M::text).value_or("");
    eachWhole([&](auto member, auto base) { record.*base = valueOf(from, member); });
  }
  // `record`'s base becomes `from`'s base (an edit of an unsent edit is made from what that was).
  static void copy(Record& record, const Record& from) {
    record.*M::textBase = from.*M::textBase;
    eachWhole([&](auto, auto base) { record.*base = from.*base; });
  }
  // Drops the base and the unanswered upload: the record holds what the service holds.
  static void clear(Record& record) {
    (record.*M::textBase).reset();
    eachWhole([&](auto, auto base) { (record.*base).reset(); });
    SentUpload<Record>::drop(record);
  }

  // Clears the base once the record holds what the service holds. On the first edit since
  // the last sync by a writer that did not say what it was made from, takes the stored
  // copy when the edit is a copy of it (the same server time: a download taken in since is
  // not what it was made from), or an empty record for a record new here. An edit on top
  // of an unsent one carries the base along with the copy. An unanswered upload of the
  // stored copy stays with an edit of the same server version, made from a copy loaded
  // before it went (a download brings a newer version: what it showed is settled then).
  static void keep(const Record* stored, Record& record) {
    if (!(record.*M::modified).value_or(false)) {
      clear(record);
      return;
    }
    if (!(record.*M::textBase)) {
      if (stored == nullptr) {
        take(record, Record{});
      } else if (stored != &record && !(stored->*M::modified).value_or(false) &&
                 stored->*M::serverTime == record.*M::serverTime) {
        take(record, *stored);
      }
    }
    SentUpload<Record>::carry(stored, record);
  }

  // Takes as the base of `record`, flagged here without one, the version of its server
  // time among `versions` (the service's kept versions of it): what its edit was made
  // from. False when the record needs none or that version is not among them.
  template <class Versions>
  static bool takeVersion(Record& record, const Versions& versions) {
    if (!(record.*M::modified).value_or(false) || record.*M::textBase) return false;
    for (const auto& version : versions) {
      if (version && (*version).*M::serverTime == record.*M::serverTime) {
        take(record, *version);
        return true;
      }
    }
    return false;
  }

  // The upload of `record` was confirmed at `serverTime` (by its answer, or by the
  // service's receipt of it when the answer never came). When the record still is what
  // was sent, the service holds its edit and the flag goes. Saved again since, it stays
  // flagged, and what went up, which the service now holds at that time, is what the
  // second edit was made from: `readSent()` gives the record as its page sent it. A
  // download merged against the older base would take the lines sent meanwhile for lines
  // new here, and bring back one deleted elsewhere since.
  template <class ReadSent>
  static void confirm(Record& record, std::optional<std::int64_t> serverTime, bool stillAsSent, ReadSent readSent) {
    record.*M::serverTime = serverTime;
    SentUpload<Record>::drop(record);
    if (stillAsSent) {
      record.*M::modified = false;
    } else if (const auto sent = readSent()) {
      take(record, *sent);
    }
  }

  // The text of `local`, an unsent edit, merged with `theirs`, the download's: three-way
  // against its base. Without one nothing tells what either side changed, so it is merged
  // against an empty text, which keeps every line of both (as the service merges an
  // upload from a version it no longer keeps): a line deleted on one side may come back,
  // but no edit is lost.
  [[nodiscard]] static std::string mergeText(const Record& local, std::string_view theirs) {
    return MarkDown::mergeThreeWay((local.*M::textBase).value_or(""), (local.*M::text).value_or(""), theirs);
  }

  // Whether this side changed `member` since its base (true when its base is unknown).
  template <class Value>
  [[nodiscard]] static bool changedHere(const Record& local, std::optional<Value> Record::*member) {
    bool changed = true;
    eachWhole([&](auto m, auto base) {
      if constexpr (std::is_same_v<decltype(m), decltype(member)>) {
        if (m == member && local.*base) changed = valueOf(local, m) != *(local.*base);
      }
    });
    return changed;
  }
  [[nodiscard]] static bool textChangedHere(const Record& local) {
    return !(local.*M::textBase) || (local.*M::text).value_or("") != *(local.*M::textBase);
  }

  // Sets each member merged whole of `download` to the value `local`, an unsent edit,
  // holds, where this side changed it; a member left alone here keeps the download's
  // value, its change elsewhere included (as the service merges an upload member by
  // member). True when that changed the download.
  static bool takeLocalChanges(const Record& local, Record& download) {
    bool differs = false;
    eachWhole([&](auto member, auto) {
      if (!changedHere(local, member) || download.*member == local.*member) return;
      download.*member = local.*member;
      differs = true;
    });
    return differs;
  }

 private:
  template <class F>
  static void eachWhole(F&& f) {
    std::apply([&](const auto&... pair) { (f(pair.first, pair.second), ...); }, M::whole);
  }
  template <class Value>
  static Value valueOf(const Record& record, std::optional<Value> Record::*member) {
    return (record.*member).value_or(Value{});
  }
};

}  // namespace moravin
