// The earlier versions of a day item or a note that the data server keeps: the two
// requests the history pages send, and the readers of their replies, each version made
// a local record as a sync download makes it. Static; UI thread for the requests.
#pragma once

#include <giomm/cancellable.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/http/request_options.h"
#include "services/calendar/usermodel/item_table.h"
#include "services/calendar/usermodel/note_table.h"

namespace moravin {

class HistoryDownload final {
 public:
  using Json = nlohmann::ordered_json;
  using ItemVersions = std::vector<std::shared_ptr<ItemTable>>;
  using NoteVersions = std::vector<std::shared_ptr<NoteTable>>;

  HistoryDownload() = delete;

  // The versions of the first entry of a day-item history reply {"list": [{"cd_data_full":
  // {"list": [...]}}]}; an empty "list" gives no versions. Nothing when the reply cannot
  // be read (a required list missing, a member of the wrong type).
  [[nodiscard]] static std::optional<ItemVersions> readDataHistory(const Json& payload, std::string* error = nullptr);
  // The same for a note history reply {"list": [{"data_full": [...]}]}.
  [[nodiscard]] static std::optional<NoteVersions> readNoteHistory(const Json& payload, std::string* error = nullptr);

  // Asks the data host of the server location for the versions of `item` (its unique id
  // and sub-account) with the sync cookie. One of the callbacks runs, unless
  // `cancellable` was cancelled; an unreadable reply is an error (result 0, errorid 0).
  static void requestDataHistory(const ItemTable& item, std::function<void(ItemVersions)> onVersions,
                                 HttpErrorCallback onError, Glib::RefPtr<Gio::Cancellable> cancellable = {});
  // The same for a note, by its server id; a note without one has no server versions and
  // gets an empty list at once, without a request.
  static void requestNoteHistory(const NoteTable& note, std::function<void(NoteVersions)> onVersions,
                                 HttpErrorCallback onError, Glib::RefPtr<Gio::Cancellable> cancellable = {});

  // The request bodies (public for tests): for every kept version, or with `time` for
  // the one version of that server time only (the reply then lists that one, or none
  // when it is no longer kept). One version of a long text is a fraction of twenty.
  [[nodiscard]] static Json dataHistoryBody(const ItemTable& item, std::optional<std::int64_t> time = std::nullopt);
  [[nodiscard]] static Json noteHistoryBody(const NoteTable& note, std::optional<std::int64_t> time = std::nullopt);
  // The member of a history request naming the server time of the one version wanted.
  static constexpr const char* kVersionTime = "history_time";
};

}  // namespace moravin
