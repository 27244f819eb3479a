// What an unsent edit of a day or a note was made from, kept beside the record while the
// edit is unsent: its text, and each member a merge takes whole (a day's colour and
// extras; a note's title, colours, status and type). A download merges against it: a line
// or a member left alone here follows the download, and only what this side changed is
// kept over it. Beside it, the text of an upload whose answer never came: once the
// service shows it holds that upload, what went up is the base, as a confirmation makes
// it. Days and notes keep them alike; only their members differ (SyncedMembers). Pure
// functions over records; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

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
  static constexpr auto sent = &ItemTable::it_sent;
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
  static constexpr auto sent = &NoteTable::nt_sent;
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
    dropSent(record);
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
    if (stored != nullptr && stored != &record && !(record.*M::sent) && stored->*M::sent &&
        stored->*M::serverTime == record.*M::serverTime) {
      record.*M::sent = stored->*M::sent;
    }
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
  // Of `versions`, the service's kept versions of `record`: the one that shows its
  // unanswered upload stored (takeSent), else, when it is flagged without a base, the one
  // of its server time (takeVersion). True when one was taken.
  template <class Versions, class ReadSent>
  static bool takeFrom(Record& record, const Versions& versions, ReadSent readSent) {
    for (const auto& version : versions) {
      if (version && takeSent(record, *version, readSent)) return true;
    }
    return takeVersion(record, versions);
  }

  // The upload of `record` was confirmed at `serverTime`. When the record still is what
  // was sent, the service holds its edit and the flag goes. Saved again since, it stays
  // flagged, and what went up, which the service now holds at that time, is what the
  // second edit was made from: `readSent()` gives the record as its page sent it. A
  // download merged against the older base would take the lines sent meanwhile for lines
  // new here, and bring back one deleted elsewhere since.
  template <class ReadSent>
  static void confirm(Record& record, std::optional<std::int64_t> serverTime, bool stillAsSent, ReadSent readSent) {
    record.*M::serverTime = serverTime;
    dropSent(record);
    if (stillAsSent) {
      record.*M::modified = false;
    } else if (const auto sent = readSent()) {
      take(record, *sent);
    }
  }

  // An upload of `record` is about to go with `text`: until its answer comes, the record
  // keeps it, on the disk too, so that a quit or a crash in between still knows it.
  static void markSent(Record& record, std::string text) { record.*M::sent = std::move(text); }
  static void dropSent(Record& record) { (record.*M::sent).reset(); }
  // The record as its unanswered upload sent it (`readSent(text)`, nullptr when
  // unreadable), when that upload was made from the server version the record still is
  // an edit of; nullptr otherwise.
  template <class ReadSent>
  [[nodiscard]] static auto unanswered(const Record& record, ReadSent readSent) -> decltype(readSent(std::string())) {
    if (!(record.*M::sent)) return nullptr;
    auto sent = readSent(*(record.*M::sent));
    if (!sent || ((*sent).*M::serverTime).value_or(0) != (record.*M::serverTime).value_or(0)) return nullptr;
    return sent;
  }
  // What `record`'s unanswered upload sent (its upload text), when unanswered() holds;
  // nothing otherwise.
  template <class ReadSent>
  [[nodiscard]] static std::optional<std::string> unansweredText(const Record& record, ReadSent readSent) {
    if (!unanswered(record, readSent)) return std::nullopt;
    return record.*M::sent;
  }
  // `version` is a version the service stored of `record`, which holds an unanswered
  // upload. When it is a later version than the one the upload was made from and holds
  // what went up (text and every member merged whole), the service stored that upload:
  // what went up becomes the base, as the confirmation would have made it, and the
  // upload is answered. A download merged against the older base would take the lines
  // sent for lines changed elsewhere, double a line edited again and bring back one
  // deleted since. True when taken.
  template <class ReadSent>
  static bool takeSent(Record& record, const Record& version, ReadSent readSent) {
    const auto sent = unanswered(record, readSent);
    if (!sent || (version.*M::serverTime).value_or(0) <= ((*sent).*M::serverTime).value_or(0)) return false;
    bool same = (version.*M::text).value_or("") == ((*sent).*M::text).value_or("");
    eachWhole([&](auto member, auto) { same = same && valueOf(version, member) == valueOf(*sent, member); });
    if (!same) return false;
    take(record, *sent);
    dropSent(record);
    return true;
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
