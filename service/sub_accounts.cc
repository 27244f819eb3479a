/*
 * Turns requests under the sub-account path into work on the store: listing an account's
 * sub-accounts, and creating, renaming or deleting one. Matching and running are separate steps:
 * work() picks the operation from method and path and returns a function, which touches the store
 * only when called with the account's mid. The three writes share one course: check the input,
 * open a transaction, alter the row, let changed() record the new time, then commit. The listing
 * writes nothing and reports no change.
 */
#include "service/sub_accounts.h"

#include <glib.h>

#include <utility>

namespace moravin::service {
namespace {

using Json = wire::Json;
using wire::Change;
using wire::Outcome;

constexpr const char* kSubAccountPrefix = "api/users/subaccount/";

// The name of the default sub-account (id 0) until it is renamed, in the language the
// list is asked for in.
std::string defaultSubAccountName(const std::string& lang) {
  if (lang == "chs") return "默认";
  if (lang == "cht") return "預設";
  if (lang == "kor") return "기본";
  return "Default";
}

// Gives an empty string for malformed percent-encoding, which validSubAccountName() then refuses.
// A "+" stays a plus here, unlike in parseQuery().
std::string unescaped(const std::string& raw) {
  gchar* text = g_uri_unescape_string(raw.c_str(), nullptr);
  if (text == nullptr) return {};
  std::string out(text);
  g_free(text);
  return out;
}

// A sub-account name: text of 1 to kMaxSubAccountName characters, no control characters.
bool validSubAccountName(const std::string& name) {
  // A UTF-8 character takes at most four bytes, so a longer text is refused by its size before its
  // characters are counted.
  if (name.empty() || name.size() > SubAccounts::kMaxSubAccountName * 4) return false;
  if (!g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)) return false;
  if (static_cast<std::size_t>(g_utf8_strlen(name.data(), static_cast<gssize>(name.size()))) >
      SubAccounts::kMaxSubAccountName) {
    return false;
  }
  // Stopping at a NUL skips nothing: g_utf8_validate(), given a length, has already refused a text
  // with one inside.
  for (const char* c = name.c_str(); *c != '\0'; c = g_utf8_next_char(c)) {
    if (g_unichar_iscntrl(g_utf8_get_char(c))) return false;
  }
  return true;
}

// Leaves the payload unset; the writes commit only when an outcome has one.
Outcome failure(std::int64_t id, const char* why, int status = 200) {
  return Outcome{std::nullopt, Reply::failure(id, why, status)};
}

Outcome storeFailed() { return Outcome{std::nullopt, wire::storeFailed()}; }

}  // namespace

SubAccounts::SubAccounts(ServiceStore& store) : store_(store) {}

bool SubAccounts::isSubAccountPath(const std::string& path) { return path.rfind(kSubAccountPrefix, 0) == 0; }

// Gives nullopt only when method and path fit no operation; a bad name or id still yields work,
// which answers with a bad request. The returned functions hold `this`, so they must not outlive
// this object, but they copy what they need from the request.
std::optional<SubAccounts::Work> SubAccounts::work(const Request& r) {
  // Segments are taken from the path as it came: a name may hold an encoded "/".
  const std::string raw = isSubAccountPath(r.rawPath) ? r.rawPath.substr(std::string(kSubAccountPrefix).size())
                                                      : std::string();
  // What follows `word`, possibly empty, or nullopt when the path does not start with it.
  const auto after = [&raw](const std::string& word) -> std::optional<std::string> {
    if (raw.rfind(word, 0) != 0) return std::nullopt;
    return raw.substr(word.size());
  };
  if (r.method == "GET" && raw == "list") {
    return [this, lang = r.queryValue("lang").value_or("")](const std::string& mid, std::vector<Change>&) {
      return list(mid, lang);
    };
  }
  if (const auto rest = after("create/"); r.method == "PUT" && rest) {
    return [this, name = unescaped(*rest)](const std::string& mid, std::vector<Change>& changes) {
      if (!validSubAccountName(name)) return Outcome{std::nullopt, wire::badRequest("not a sub-account name")};
      if (store_.subAccounts(mid).size() >= kMaxSubAccounts) return failure(errorid::kBadRequest, "too many sub-accounts");
      ServiceStore::Transaction transaction(store_);
      if (!transaction.ok() || !store_.addSubAccount(mid, name)) return storeFailed();
      Outcome outcome = changed(mid, changes);
      if (outcome.payload && !transaction.commit()) return storeFailed();
      return outcome;
    };
  }
  if (const auto rest = after("change/name/"); r.method == "PUT" && rest) {
    // Only the first "/" divides id from name: "3/Work%2FHome" gives id 3 and the name
    // "Work/Home". Without a slash the name is empty and is refused.
    const auto slash = rest->find('/');
    const auto id = wire::decimal(rest->substr(0, slash));
    const std::string name = slash == std::string::npos ? std::string() : unescaped(rest->substr(slash + 1));
    return [this, id, name](const std::string& mid, std::vector<Change>& changes) {
      if (!id || *id < 0 || !validSubAccountName(name)) {
        return Outcome{std::nullopt, wire::badRequest("not a sub-account and a name")};
      }
      // Id 0 can be renamed even while it has no row of its own.
      bool exists = *id == 0;
      for (const auto& sub : store_.subAccounts(mid)) exists = exists || sub.id == *id;
      if (!exists) return failure(errorid::kNoSuchEntry, "no such sub-account");
      ServiceStore::Transaction transaction(store_);
      if (!transaction.ok() || !store_.renameSubAccount(mid, *id, name)) return storeFailed();
      Outcome outcome = changed(mid, changes);
      if (outcome.payload && !transaction.commit()) return storeFailed();
      return outcome;
    };
  }
  if (const auto rest = after("delete/"); r.method == "DELETE" && rest) {
    return [this, id = wire::decimal(*rest)](const std::string& mid, std::vector<Change>& changes) {
      // The default sub-account holds what belongs to none: it is never deleted.
      if (!id || *id <= 0) return Outcome{std::nullopt, wire::badRequest("not a sub-account that can be deleted")};
      ServiceStore::Transaction transaction(store_);
      if (!transaction.ok()) return storeFailed();
      if (!store_.dropSubAccount(mid, *id)) return failure(errorid::kNoSuchEntry, "no such sub-account");
      Outcome outcome = changed(mid, changes);
      if (outcome.payload && !transaction.commit()) return storeFailed();
      return outcome;
    };
  }
  return std::nullopt;
}

Outcome SubAccounts::list(const std::string& mid, const std::string& lang) {
  const std::vector<ServiceStore::SubAccountRow> rows = store_.subAccounts(mid);
  Json list = Json::array();
  // Only the first row is looked at, so this relies on a stored id 0 coming first; otherwise the
  // default would be listed twice.
  if (rows.empty() || rows.front().id != 0) {
    list.push_back({{"id", 0}, {"name", defaultSubAccountName(lang)}, {"readonly", false}});
  }
  for (const auto& row : rows) list.push_back({{"id", row.id}, {"name", row.name}, {"readonly", false}});
  return {Json{{"list", std::move(list)}}, {}};
}

// Called inside the caller's transaction, so that the row and the time of its change are stored
// together. The same time becomes the config entry's time, its text value and the reported change,
// which is added only once both store calls succeeded.
Outcome SubAccounts::changed(const std::string& mid, std::vector<Change>& changes) {
  const auto time = store_.tick(mid);
  if (!time || !store_.putConfig(mid, "user_sub_account", *time, std::to_string(*time))) return storeFailed();
  changes.push_back({mid, "config", *time});
  return {Json::object(), {}};
}

}  // namespace moravin::service
