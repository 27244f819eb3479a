/*
 * Fetches the kept versions of one day item or note and hands them on as local records. Each
 * request function builds a body for a single record and passes it, with the matching reader, to
 * the shared send. The reader unwraps the reply, has DataDownload or NoteDownload parse the
 * entries and converts each to its history form. A reader's failure text goes to the error
 * callback, so an unreadable reply and a failed request end in the same place.
 */
#include "services/sync/history_download.h"

#include <utility>

#include "net/http/base_client.h"
#include "net/url_global.h"
#include "services/sync/data_download.h"
#include "services/sync/note_download.h"
#include "utils/log_topic.h"
#include "utils/logger.h"

namespace moravin {

namespace {


// Treats a missing member, a null one and a non-object parent alike. The pointer refers into
// `object`, so it is valid only while that JSON lives unchanged.
const HistoryDownload::Json* member(const HistoryDownload::Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

bool refuse(std::string* error, const char* why) {
  if (error != nullptr) *error = why;
  return false;
}

// The entries of the reply's required "list".
const HistoryDownload::Json* entries(const HistoryDownload::Json& payload, std::string* error) {
  const HistoryDownload::Json* list = member(payload, "list");
  if (list == nullptr || !list->is_array()) {
    refuse(error, "the reply has no \"list\"");
    return nullptr;
  }
  return list;
}

}  // namespace

std::optional<HistoryDownload::ItemVersions> HistoryDownload::readDataHistory(const Json& payload,
                                                                             std::string* error) {
  const Json* list = entries(payload, error);
  if (list == nullptr) return std::nullopt;
  ItemVersions versions;
  // An empty vector is a successful result, distinct from nullopt, so send reports it through
  // onVersions.
  if (list->empty()) return versions;
  // Only the first entry is read, which matches a request body that names a single record.
  const Json& first = list->front();
  if (!first.is_object()) return refuse(error, "a history entry is not an object"), std::nullopt;
  const Json* full = member(first, "cd_data_full");
  const Json empty = Json::object();  // an absent "cd_data_full" reads as an empty object
  if (full != nullptr && !full->is_object()) return refuse(error, "\"cd_data_full\" is not an object"), std::nullopt;
  // `empty` is a named const object so that both branches are lvalues of one type and *full is not
  // copied. With a temporary in its place the choice would yield a copy, and `inner` would point
  // into it after its destruction.
  const Json* inner = member(full != nullptr ? *full : empty, "list");
  if (inner == nullptr) return refuse(error, "\"cd_data_full\" has no \"list\""), std::nullopt;
  auto records = DataDownload::listFromJson(*inner, error);
  if (!records) return std::nullopt;
  versions.reserve(records->size());
  for (const DataDownload& record : *records) versions.push_back(record.toHistoryItemTable());
  return versions;
}

std::optional<HistoryDownload::NoteVersions> HistoryDownload::readNoteHistory(const Json& payload,
                                                                             std::string* error) {
  const Json* list = entries(payload, error);
  if (list == nullptr) return std::nullopt;
  NoteVersions versions;
  if (list->empty()) return versions;
  const Json& first = list->front();
  if (!first.is_object()) return refuse(error, "a history entry is not an object"), std::nullopt;
  // For notes "data_full" is itself the list of versions, with no inner "list" as in the day-item
  // reply.
  const Json* full = member(first, "data_full");
  if (full == nullptr) return refuse(error, "the entry has no \"data_full\""), std::nullopt;
  auto records = NoteDownload::listFromJson(*full, error);
  if (!records) return std::nullopt;
  versions.reserve(records->size());
  for (const NoteDownload& record : *records) versions.push_back(record.toHistoryNoteTable());
  return versions;
}

HistoryDownload::Json HistoryDownload::dataHistoryBody(const ItemTable& item, std::optional<std::int64_t> time) {
  Json body = Json::object();
  // The key joins unique id and sub-account: "abc" with sub-account 7 gives "abc-7", and with none
  // "abc-0".
  body["jid"] = Json::array({item.it_unique_id.value_or("") + "-" + std::to_string(item.u_id.value_or(0))});
  body["history"] = 2;
  if (time) body[kVersionTime] = *time;
  return body;
}

HistoryDownload::Json HistoryDownload::noteHistoryBody(const NoteTable& note, std::optional<std::int64_t> time) {
  Json body = Json::object();
  // The server id alone identifies a note; the sub-account is not sent.
  body["sid"] = Json::array({note.nt_mid.value_or("")});
  body["history"] = 1;
  if (time) body[kVersionTime] = *time;
  return body;
}

namespace {

// Sends one history request; `read` turns the payload into versions or nothing.
template <class Versions>
void send(const std::string& path, HistoryDownload::Json body,
          std::function<std::optional<Versions>(const HistoryDownload::Json&, std::string*)> read,
          std::function<void(Versions)> onVersions, HttpErrorCallback onError,
          Glib::RefPtr<Gio::Cancellable> cancellable) {
  // Both handlers hold their own copies of onError, and the success handler copies the path too,
  // so neither depends on the arguments of this call still existing when it runs.
  BaseClient::requestWithSyncCookie<HistoryDownload::Json>(
      UrlGlobal::getApiDataHost() + path, RequestType::post,
      [onError](std::int64_t result, std::int64_t errorid, const std::string& errordesc) {
        Logger::debug(log_topic::kSync, "history download Failed: result:{}, errorid:{}, errordesc:{}", result, errorid,
                      errordesc);
        if (onError) onError(result, errorid, errordesc);
      },
      [read, onVersions, onError, path](std::optional<HistoryDownload::Json> payload) {
        std::string error;
        // A missing payload is read as an empty object, so it fails in the reader for want of
        // "list" and reaches onError instead of passing for an empty history.
        auto versions = read(payload.value_or(HistoryDownload::Json::object()), &error);
        if (!versions) {
          Logger::debug(log_topic::kSync, "history download of {}: unreadable reply: {}", path, error);
          if (onError) onError(0, 0, error);
          return;
        }
        if (onVersions) onVersions(std::move(*versions));
      },
      std::move(body), nullptr, std::move(cancellable));
}

}  // namespace

void HistoryDownload::requestDataHistory(const ItemTable& item, std::function<void(ItemVersions)> onVersions,
                                         HttpErrorCallback onError, Glib::RefPtr<Gio::Cancellable> cancellable) {
  // The version type is spelled out because it cannot be deduced from a function pointer given for
  // a std::function. No time is passed to the body, so all kept versions are asked for.
  send<ItemVersions>("api/data/v2/download", dataHistoryBody(item), &HistoryDownload::readDataHistory,
                     std::move(onVersions), std::move(onError), std::move(cancellable));
}

void HistoryDownload::requestNoteHistory(const NoteTable& note, std::function<void(NoteVersions)> onVersions,
                                         HttpErrorCallback onError, Glib::RefPtr<Gio::Cancellable> cancellable) {
  if (note.nt_mid.value_or("").empty()) {
    // Runs the callback before this function returns and without looking at `cancellable`, so
    // callers must be ready for it during the call.
    if (onVersions) onVersions({});
    return;
  }
  send<NoteVersions>("api/note/download", noteHistoryBody(note), &HistoryDownload::readNoteHistory,
                     std::move(onVersions), std::move(onError), std::move(cancellable));
}

}  // namespace moravin
