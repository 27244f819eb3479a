#include "fakes/fake_sync_peer.h"

#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <tuple>
#include <utility>

namespace moravin::test {

namespace {

using Json = FakeSyncPeer::Json;

struct Versioned {
  Json current;
  std::vector<Json> versions;  // oldest first, the current one last
  std::int64_t time = 0;
};

struct Account {
  std::int64_t clock = 0;
  std::int64_t nextId = 0;
  std::map<std::pair<std::string, std::int64_t>, Versioned> days;  // (unique id, sub-account)
  std::map<std::string, Versioned> events;                         // by e_cid
  std::map<std::string, Versioned> notes;                          // by c_id
  std::map<std::string, std::pair<std::int64_t, Json>> config;     // key: (time, value)
};

struct Change {
  std::string account;
  std::string kind;
  std::int64_t ts;
};

std::int64_t integer(const Json& object, const char* key) {
  if (!object.is_object()) return 0;
  const auto it = object.find(key);
  return it != object.end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
}

std::string text(const Json& object, const char* key) {
  if (!object.is_object()) return {};
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

void store(Versioned& slot, Json record, std::int64_t time) {
  slot.current = record;
  slot.versions.push_back(std::move(record));
  slot.time = time;
}

// The sub-accounts a group member asks for ("1,2"); nothing means all.
std::optional<std::set<std::int64_t>> subFilter(const Json& body) {
  if (!body.is_object() || !body.contains("s_account_id") || !body["s_account_id"].is_string()) return std::nullopt;
  std::set<std::int64_t> ids;
  std::stringstream in(body["s_account_id"].get<std::string>());
  std::string part;
  while (std::getline(in, part, ',')) {
    try {
      ids.insert(std::stoll(part));
    } catch (...) {
    }
  }
  return ids;
}

// The texts of a body member that lists JSON texts ("jdata", "edata").
std::vector<Json> records(const Json& body, const char* key) {
  std::vector<Json> out;
  if (!body.is_object() || !body.contains(key) || !body[key].is_array()) return out;
  for (const auto& entry : body[key]) {
    if (!entry.is_string()) continue;
    Json parsed = Json::parse(entry.get<std::string>(), nullptr, false);
    if (parsed.is_object()) out.push_back(std::move(parsed));
  }
  return out;
}

std::vector<std::string> texts(const Json& body, const char* key) {
  std::vector<std::string> out;
  if (!body.is_object() || !body.contains(key) || !body[key].is_array()) return out;
  for (const auto& entry : body[key]) {
    if (entry.is_string()) out.push_back(entry.get<std::string>());
  }
  return out;
}

}  // namespace

struct FakeSyncPeer::State {
  mutable std::mutex mutex;
  int srvno = 1;
  std::map<std::string, std::string> cookies;  // cookie header -> account
  std::map<std::string, Account> accounts;
  std::map<std::string, std::pair<Skew, int>> skews;  // path -> (skew, times left)
  std::function<void(const std::string&, const std::string&, std::int64_t)> hook;

  // Runs `body` for the request's account under the lock and wraps its payload in the
  // envelope; a payload of nullopt answers a server error.
  FakeReply answer(const FakeRequest& request,
                   const std::function<std::optional<Json>(Account&, const std::string&, const Json&,
                                                           std::vector<Change>&)>& body) {
    std::vector<Change> changes;
    FakeReply reply;
    decltype(hook) hookCopy;
    {
      std::lock_guard lock(mutex);
      const auto cookie = request.header("cookie");
      const auto it = cookie ? cookies.find(*cookie) : cookies.end();
      if (it == cookies.end()) return FakeReply::envelope(nullptr, 0, -1002, "token invalid");
      const Json requestBody = request.body.empty() ? Json::object() : request.json();
      std::optional<Json> payload = body(accounts[it->second], it->second, requestBody, changes);
      if (!payload) return FakeReply::envelope(nullptr, 0, 500, "bad request");
      applySkew(request.path, *payload);
      reply = FakeReply::envelope(*payload);
      hookCopy = hook;
    }
    if (hookCopy) {
      for (const Change& c : changes) hookCopy(c.account, c.kind, c.ts);
    }
    return reply;
  }

  void applySkew(const std::string& path, Json& payload) {
    const auto it = skews.find(path);
    if (it == skews.end() || it->second.first == Skew::none) return;
    const Skew skew = it->second.first;
    if (it->second.second > 0 && --it->second.second == 0) skews.erase(it);
    if (!payload.is_object()) return;
    if (skew == Skew::noList) {
      payload.erase("list");
      return;
    }
    Json& list = payload["list"];
    if (!list.is_array()) list = Json::array();
    switch (skew) {
      case Skew::fewer:
        if (!list.empty()) list.erase(list.size() - 1);
        break;
      case Skew::extra:
        list.push_back(list.empty() ? Json::object() : list.back());
        list.back()["__extra"] = true;
        break;
      case Skew::duplicate:
        if (!list.empty()) list.push_back(list.front());
        break;
      case Skew::repeated:
        if (list.size() > 1) list.back() = list.front();
        break;
      case Skew::garbage: list.push_back("garbage"); break;
      default: break;
    }
  }

  Account& account(const std::string& name) { return accounts[name]; }
};

FakeSyncPeer::FakeSyncPeer(FakeCloud& cloud, int srvno) : state_(std::make_shared<State>()) {
  state_->srvno = srvno;
  std::shared_ptr<State> s = state_;

  cloud.on("GET", "api/sync/server/info", [s](const FakeRequest& r) {
    return s->answer(r, [s](Account&, const std::string&, const Json&, std::vector<Change>&) {
      return Json{{"srvno", s->srvno}};
    });
  });

  // The index: the rows newer than each given timestamp, the top-level timestamp = the clock.
  const char* words[] = {"data", "event", "note", "data,event", "data,note", "event,note", "data,event,note"};
  for (const char* w : words) {
    const std::string path = std::string("api/sync/v2/index/") + w;
    const std::string kinds = w;
    cloud.on("POST", path, [s, kinds](const FakeRequest& r) {
      return s->answer(r, [kinds](Account& a, const std::string&, const Json& body,
                                  std::vector<Change>&) -> std::optional<Json> {
        const auto subs = subFilter(body);
        auto wanted = [&](std::int64_t sub) { return !subs || subs->count(sub) != 0; };
        Json out = Json::object();
        out["timestamp"] = a.clock;
        auto part = [&](const char* word, const char* tsKey, auto&& rows) {
          if (kinds.find(word) == std::string::npos) return;
          const std::int64_t since = integer(body, tsKey);
          Json list = Json::array();
          rows(since, list);
          out[word] = Json{{"count", list.size()}, {"timestamp", a.clock}, {"list", std::move(list)}};
        };
        part("data", "data_timestamp", [&](std::int64_t since, Json& list) {
          for (const auto& [key, v] : a.days) {
            if (v.time <= since || !wanted(key.second)) continue;
            list.push_back({{"cd_unique_id", key.first},
                            {"cd_cdate", text(v.current, "sCDate")},
                            {"cd_mdtoken", v.time},
                            {"s_account_id", key.second}});
          }
        });
        part("event", "event_timestamp", [&](std::int64_t since, Json& list) {
          for (const auto& [cid, v] : a.events) {
            if (v.time <= since || !wanted(integer(v.current, "s_account_id"))) continue;
            list.push_back({{"e_cid", cid}, {"e_mid", text(v.current, "e_mid")}, {"e_last_time", v.time}});
          }
        });
        part("note", "note_timestamp", [&](std::int64_t since, Json& list) {
          for (const auto& [cid, v] : a.notes) {
            if (v.time <= since || !wanted(integer(v.current, "s_account_id"))) continue;
            list.push_back({{"c_id", cid},
                            {"s_id", text(v.current, "s_id")},
                            {"last_time", v.time},
                            {"s_account_id", integer(v.current, "s_account_id")}});
          }
        });
        return out;
      });
    });
  }

  // Day items: download by "unique-sub" keys (or every version with "history": 2).
  cloud.on("POST", "api/data/v2/download", [s](const FakeRequest& r) {
    return s->answer(r, [](Account& a, const std::string&, const Json& body, std::vector<Change>&) {
      const bool history = integer(body, "history") == 2;
      Json list = Json::array();
      for (const std::string& key : texts(body, "jid")) {
        const auto dash = key.rfind('-');
        if (dash == std::string::npos) continue;
        std::int64_t sub = 0;
        try {
          sub = std::stoll(key.substr(dash + 1));
        } catch (...) {
          continue;
        }
        const auto it = a.days.find({key.substr(0, dash), sub});
        if (it == a.days.end()) continue;
        if (history) {
          Json versions = Json::array();
          for (const Json& v : it->second.versions) versions.push_back(v);
          list.push_back({{"cd_data_full", {{"list", std::move(versions)}}}});
        } else {
          list.push_back({{"cd_data_curr", {{"json_data", it->second.current}}}});
        }
      }
      return Json{{"count", list.size()}, {"list", std::move(list)}};
    });
  });
  cloud.on("POST", "api/data/v1/upload", [s](const FakeRequest& r) {
    return s->answer(r, [](Account& a, const std::string& name, const Json& body, std::vector<Change>& changes) {
      const std::int64_t t = ++a.clock;  // one new time for the whole upload
      Json list = Json::array();
      for (Json record : records(body, "jdata")) {
        const std::string unique = text(record, "sUniqueID");
        if (unique.empty()) continue;
        const std::int64_t sub = integer(record, "s_account_id");
        record["nSTime"] = t;
        store(a.days[{unique, sub}], record, t);
        list.push_back({{"cd_unique_id", unique},
                        {"cd_mdtoken", t},
                        {"u_id", sub},
                        {"pj_id", integer(record, "lnProjectId")},
                        {"result", 1},
                        {"errorid", 0}});
      }
      changes.push_back({name, "sync", t});
      return Json{{"count", list.size()}, {"timestamp", t}, {"list", std::move(list)}};
    });
  });

  // Events: download by server id "emid", upload keyed by the client's "e_cid".
  cloud.on("POST", "api/event/v1/download", [s](const FakeRequest& r) {
    return s->answer(r, [](Account& a, const std::string&, const Json& body, std::vector<Change>&) {
      std::map<std::string, const Json*> byMid;
      for (const auto& [cid, v] : a.events) byMid.emplace(text(v.current, "e_mid"), &v.current);
      Json list = Json::array();
      for (const std::string& mid : texts(body, "emid")) {
        const auto it = byMid.find(mid);
        if (it != byMid.end()) list.push_back(*it->second);
      }
      return Json{{"count", list.size()}, {"list", std::move(list)}};
    });
  });
  cloud.on("POST", "api/event/v1/upload", [s](const FakeRequest& r) {
    return s->answer(r, [](Account& a, const std::string& name, const Json& body, std::vector<Change>& changes) {
      const std::int64_t t = ++a.clock;
      Json list = Json::array();
      for (Json record : records(body, "edata")) {
        const std::string cid = text(record, "e_cid");
        if (cid.empty()) continue;
        Versioned& slot = a.events[cid];
        std::string mid = text(slot.current, "e_mid");
        if (mid.empty()) mid = "em" + std::to_string(++a.nextId);
        record["e_mid"] = mid;
        record["e_last_time"] = t;
        // The client sends its reminders as "e_reminder"; downloads carry "e_reminder_v2".
        if (record.contains("e_reminder")) {
          record["e_reminder_v2"] = record["e_reminder"];
          record.erase("e_reminder");
        }
        store(slot, record, t);
        list.push_back({{"e_cid", cid}, {"e_mid", mid}, {"e_last_time", t}, {"e_type", integer(record, "e_type")}});
      }
      changes.push_back({name, "event", t});
      return Json{{"count", list.size()}, {"timestamp", t}, {"list", std::move(list)}};
    });
  });

  // Notes: download by server id "sid" (or every version with "history": 1), upload by "c_id".
  cloud.on("POST", "api/note/download", [s](const FakeRequest& r) {
    return s->answer(r, [](Account& a, const std::string&, const Json& body, std::vector<Change>&) {
      const bool history = integer(body, "history") == 1;
      Json list = Json::array();
      std::map<std::string, const Versioned*> bySid;
      for (const auto& [cid, v] : a.notes) bySid.emplace(text(v.current, "s_id"), &v);
      for (const std::string& sid : texts(body, "sid")) {
        const auto it = bySid.find(sid);
        if (it == bySid.end()) continue;
        const Versioned& v = *it->second;
        if (history) {
          Json versions = Json::array();
          for (const Json& version : v.versions) versions.push_back(version);
          list.push_back({{"data_full", std::move(versions)}});
        } else {
          list.push_back(v.current);
        }
      }
      return Json{{"count", list.size()}, {"list", std::move(list)}};
    });
  });
  // A note's kept versions dropped by server id "sid": only the current one stays.
  cloud.on("POST", "api/note/delhistory", [s](const FakeRequest& r) {
    return s->answer(r, [](Account& a, const std::string&, const Json& body, std::vector<Change>&) {
      for (const std::string& sid : texts(body, "sid")) {
        for (auto& [cid, v] : a.notes) {
          if (text(v.current, "s_id") == sid) v.versions = {v.current};
        }
      }
      return Json::object();
    });
  });
  cloud.on("POST", "api/note/upload", [s](const FakeRequest& r) {
    return s->answer(r, [](Account& a, const std::string& name, const Json& body, std::vector<Change>& changes) {
      const std::int64_t t = ++a.clock;
      Json list = Json::array();
      for (Json record : records(body, "jdata")) {
        const std::string cid = text(record, "c_id");
        if (cid.empty()) continue;
        Versioned& slot = a.notes[cid];
        std::string sid = text(slot.current, "s_id");
        if (sid.empty()) sid = "sn" + std::to_string(++a.nextId);
        record["s_id"] = sid;
        record["last_time"] = t;
        store(slot, record, t);
        list.push_back(
            {{"c_id", cid}, {"s_id", sid}, {"last_time", t}, {"s_account_id", integer(record, "s_account_id")}});
      }
      changes.push_back({name, "note", t});
      return Json{{"count", list.size()}, {"timestamp", t}, {"list", std::move(list)}};
    });
  });

  // Configuration: the whole list, and the one value a client writes.
  cloud.on("GET", "api/users/config", [s](const FakeRequest& r) {
    return s->answer(r, [](Account& a, const std::string&, const Json&, std::vector<Change>&) {
      Json list = Json::array();
      for (const auto& [key, entry] : a.config) {
        list.push_back({{"config_key", key}, {"timestamp", entry.first}, {"config_value", entry.second}});
      }
      return list;
    });
  });
  for (const char* value : {"true", "false"}) {
    const std::string path = std::string("api/users/config/task_auto_delay/") + value;
    const bool flag = std::string(value) == "true";
    cloud.on("PUT", path, [s, flag](const FakeRequest& r) {
      return s->answer(r, [flag](Account& a, const std::string& name, const Json&, std::vector<Change>& changes) {
        const std::int64_t t = ++a.clock;
        a.config["task_auto_delay"] = {t, flag};
        changes.push_back({name, "config", t});
        return Json{{"timestamp", t}};
      });
    });
  }
}

FakeSyncPeer::~FakeSyncPeer() = default;

void FakeSyncPeer::addAccount(const std::string& cookie, const std::string& account) {
  std::lock_guard lock(state_->mutex);
  state_->cookies[cookie] = account;
  state_->accounts[account];
}

std::int64_t FakeSyncPeer::putDayItem(const std::string& account, Json record) {
  std::int64_t t = 0;
  decltype(state_->hook) hook;
  {
    std::lock_guard lock(state_->mutex);
    Account& a = state_->account(account);
    t = ++a.clock;
    record["nSTime"] = t;
    store(a.days[{text(record, "sUniqueID"), integer(record, "s_account_id")}], record, t);
    hook = state_->hook;
  }
  if (hook) hook(account, "sync", t);
  return t;
}

std::int64_t FakeSyncPeer::putEvent(const std::string& account, Json record) {
  std::int64_t t = 0;
  decltype(state_->hook) hook;
  {
    std::lock_guard lock(state_->mutex);
    Account& a = state_->account(account);
    t = ++a.clock;
    Versioned& slot = a.events[text(record, "e_cid")];
    if (text(record, "e_mid").empty()) {
      const std::string kept = text(slot.current, "e_mid");
      record["e_mid"] = kept.empty() ? "em" + std::to_string(++a.nextId) : kept;
    }
    record["e_last_time"] = t;
    store(slot, record, t);
    hook = state_->hook;
  }
  if (hook) hook(account, "event", t);
  return t;
}

std::int64_t FakeSyncPeer::putNote(const std::string& account, Json record) {
  std::int64_t t = 0;
  decltype(state_->hook) hook;
  {
    std::lock_guard lock(state_->mutex);
    Account& a = state_->account(account);
    t = ++a.clock;
    Versioned& slot = a.notes[text(record, "c_id")];
    if (text(record, "s_id").empty()) {
      const std::string kept = text(slot.current, "s_id");
      record["s_id"] = kept.empty() ? "sn" + std::to_string(++a.nextId) : kept;
    }
    record["last_time"] = t;
    store(slot, record, t);
    hook = state_->hook;
  }
  if (hook) hook(account, "note", t);
  return t;
}

std::int64_t FakeSyncPeer::putConfig(const std::string& account, const std::string& key, Json value) {
  std::int64_t t = 0;
  decltype(state_->hook) hook;
  {
    std::lock_guard lock(state_->mutex);
    Account& a = state_->account(account);
    t = ++a.clock;
    a.config[key] = {t, std::move(value)};
    hook = state_->hook;
  }
  if (hook) hook(account, "config", t);
  return t;
}

Json FakeSyncPeer::dayItem(const std::string& account, const std::string& uniqueId, std::int64_t subAccount) const {
  std::lock_guard lock(state_->mutex);
  const auto a = state_->accounts.find(account);
  if (a == state_->accounts.end()) return nullptr;
  const auto it = a->second.days.find({uniqueId, subAccount});
  return it == a->second.days.end() ? Json(nullptr) : it->second.current;
}

Json FakeSyncPeer::event(const std::string& account, const std::string& cid) const {
  std::lock_guard lock(state_->mutex);
  const auto a = state_->accounts.find(account);
  if (a == state_->accounts.end()) return nullptr;
  const auto it = a->second.events.find(cid);
  return it == a->second.events.end() ? Json(nullptr) : it->second.current;
}

Json FakeSyncPeer::note(const std::string& account, const std::string& cid) const {
  std::lock_guard lock(state_->mutex);
  const auto a = state_->accounts.find(account);
  if (a == state_->accounts.end()) return nullptr;
  const auto it = a->second.notes.find(cid);
  return it == a->second.notes.end() ? Json(nullptr) : it->second.current;
}

std::vector<Json> FakeSyncPeer::dayItemVersions(const std::string& account, const std::string& uniqueId,
                                                std::int64_t subAccount) const {
  std::lock_guard lock(state_->mutex);
  const auto a = state_->accounts.find(account);
  if (a == state_->accounts.end()) return {};
  const auto it = a->second.days.find({uniqueId, subAccount});
  return it == a->second.days.end() ? std::vector<Json>{} : it->second.versions;
}

std::vector<Json> FakeSyncPeer::noteVersions(const std::string& account, const std::string& cid) const {
  std::lock_guard lock(state_->mutex);
  const auto a = state_->accounts.find(account);
  if (a == state_->accounts.end()) return {};
  const auto it = a->second.notes.find(cid);
  return it == a->second.notes.end() ? std::vector<Json>{} : it->second.versions;
}

std::size_t FakeSyncPeer::recordCount(const std::string& account, const std::string& kind) const {
  std::lock_guard lock(state_->mutex);
  const auto a = state_->accounts.find(account);
  if (a == state_->accounts.end()) return 0;
  if (kind == "data") return a->second.days.size();
  if (kind == "event") return a->second.events.size();
  if (kind == "note") return a->second.notes.size();
  return 0;
}

std::int64_t FakeSyncPeer::clock(const std::string& account) const {
  std::lock_guard lock(state_->mutex);
  const auto a = state_->accounts.find(account);
  return a == state_->accounts.end() ? 0 : a->second.clock;
}

void FakeSyncPeer::skew(const std::string& path, Skew skew, int times) {
  std::lock_guard lock(state_->mutex);
  state_->skews[path] = {skew, times};
}

void FakeSyncPeer::onChange(std::function<void(const std::string&, const std::string&, std::int64_t)> hook) {
  std::lock_guard lock(state_->mutex);
  state_->hook = std::move(hook);
}

}  // namespace moravin::test
