// A day item as the data server sends it, in a sync download or as one version of the
// day-item history, and its conversion into a local record. Free text arrives in the
// wire encoding. Every member is optional; one of the wrong type makes the record
// unreadable, except "sMDate", which then reads as an empty text. Plain value; any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "services/calendar/usermodel/item_table.h"

namespace moravin {

struct DataDownload {
  using Json = nlohmann::ordered_json;

  std::optional<std::string> sDeviceID;
  std::optional<std::int64_t> uType;
  std::optional<std::string> sUniqueID;
  std::optional<std::int64_t> s_account_id;
  std::optional<std::int64_t> lnItemId;
  std::optional<std::int64_t> lnUserId;
  std::optional<std::int64_t> lnProjectId;
  std::optional<std::string> sContent;  // wire-encoded
  std::optional<std::string> sBgColor;
  std::optional<std::string> sAppInfo;  // wire-encoded
  std::optional<std::string> sCDate;
  std::optional<std::string> sMDate;
  std::optional<std::int64_t> nSTime;

  [[nodiscard]] static std::optional<DataDownload> fromJson(const Json& object, std::string* error = nullptr);
  // Entries must be objects; nothing on the first unreadable one.
  [[nodiscard]] static std::optional<std::vector<DataDownload>> listFromJson(const Json& list,
                                                                            std::string* error = nullptr);
  [[nodiscard]] Json toJson() const;

  // The local record of a sync download: texts decoded, u_id 0 when absent, not
  // modified; owner and history are left to the data service.
  [[nodiscard]] std::shared_ptr<ItemTable> toItemTable() const;
  // The same for a history version, except that u_id stays absent when the version
  // names no sub-account.
  [[nodiscard]] std::shared_ptr<ItemTable> toHistoryItemTable() const;
};

}  // namespace moravin
