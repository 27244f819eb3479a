/*
 * Reads a day item from JSON into optional members and turns it into a local ItemTable. fromJson
 * reads the members through one WireField, which collects type faults until ok() is asked. Texts
 * stay in the wire encoding in this struct, so toJson writes them as they arrived; decoding
 * happens only on the way to the local record. toHistoryItemTable builds that record and
 * toItemTable adjusts its result.
 */
#include "services/sync/data_download.h"

#include "net/url_global.h"
#include "services/sync/wire_field.h"

namespace moravin {

std::optional<DataDownload> DataDownload::fromJson(const Json& object, std::string* error) {
  if (!object.is_object()) {
    if (error != nullptr) *error = "a day item is not an object";
    return std::nullopt;
  }
  WireField f(object, error);
  DataDownload d;
  d.sDeviceID = f.text("sDeviceID");
  d.uType = f.integer("uType");
  d.sUniqueID = f.text("sUniqueID");
  d.s_account_id = f.integer("s_account_id");
  d.lnItemId = f.integer("lnItemId");
  d.lnUserId = f.integer("lnUserId");
  d.lnProjectId = f.integer("lnProjectId");
  d.sContent = f.text("sContent");
  d.sBgColor = f.text("sBgColor");
  d.sAppInfo = f.text("sAppInfo");
  d.sCDate = f.text("sCDate");
  // Faults in the members read so far end the call here; "sMDate" is read past the WireField so
  // that its type cannot count as one.
  if (!f.ok()) return std::nullopt;
  // A modification date that is not text reads as an empty text, not as a fault.
  if (const auto mdate = object.find("sMDate"); mdate != object.end() && !mdate->is_null()) {
    // A number such as 5 gives an empty text, whereas a missing or null date leaves the member
    // absent.
    d.sMDate = mdate->is_string() ? mdate->get<std::string>() : std::string();
  }
  d.nSTime = f.integer("nSTime");
  if (!f.ok()) return std::nullopt;
  return d;
}

std::optional<std::vector<DataDownload>> DataDownload::listFromJson(const Json& list, std::string* error) {
  return WireField::readList<DataDownload>(list, error);
}

DataDownload::Json DataDownload::toJson() const {
  Json out = Json::object();
  WireField::put(out, "sDeviceID", sDeviceID);
  WireField::put(out, "uType", uType);
  WireField::put(out, "sUniqueID", sUniqueID);
  WireField::put(out, "s_account_id", s_account_id);
  WireField::put(out, "lnItemId", lnItemId);
  WireField::put(out, "lnUserId", lnUserId);
  WireField::put(out, "lnProjectId", lnProjectId);
  WireField::put(out, "sContent", sContent);
  WireField::put(out, "sBgColor", sBgColor);
  WireField::put(out, "sAppInfo", sAppInfo);
  WireField::put(out, "sCDate", sCDate);
  WireField::put(out, "sMDate", sMDate);
  WireField::put(out, "nSTime", nSTime);
  return out;
}

std::shared_ptr<ItemTable> DataDownload::toItemTable() const {
  auto item = toHistoryItemTable();
  // Only the sub-account differs from a history version: an absent one becomes 0 here, where a
  // history version keeps it absent.
  item->u_id = s_account_id.value_or(0);
  return item;
}

std::shared_ptr<ItemTable> DataDownload::toHistoryItemTable() const {
  auto item = std::make_shared<ItemTable>();
  item->it_id = lnItemId;
  item->u_id = s_account_id;
  item->pj_id = lnProjectId;
  // Absent texts become empty ones, while the numeric members are handed over as optionals and can
  // stay absent.
  item->it_unique_id = sUniqueID.value_or("");
  item->it_content = UrlGlobal::decodeUrl(sContent.value_or(""));
  item->it_bgcolor = sBgColor.value_or("");
  item->it_appinfo = UrlGlobal::decodeUrl(sAppInfo.value_or(""));
  item->it_cdate = UrlGlobal::decodeUrl(sCDate.value_or(""));
  item->it_mdate = UrlGlobal::decodeUrl(sMDate.value_or(""));
  item->it_mtime = false;
  item->it_stime = nSTime;
  return item;
}

}  // namespace moravin
