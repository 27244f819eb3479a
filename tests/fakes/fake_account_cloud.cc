/*
 * Answers the account, sign-in and contact requests of a FakeCloud by passing most of them to an
 * AccountProtocol over an in-memory store and patching group membership into the sign-in and user
 * information replies. The constructor opens the store, builds the protocol and then registers the
 * handlers; the destructor removes them. A relay sign-in starts in issueRelayLogin(), which files
 * a one-time code and sends it to the socket, and ends in the exchange handler that uses the code
 * up. mutex_ covers the group, code and contact data that test threads and the cloud's handlers
 * share, while accounts live in the store.
 */
#include "fakes/fake_account_cloud.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>

#include <random>
#include <stdexcept>

#include "service/password_hash.h"

namespace moravin::test {
namespace {

using Json = nlohmann::ordered_json;

std::string text(const Json& body, const char* key) {
  return body.is_object() && body.contains(key) && body[key].is_string() ? body[key].get<std::string>() : "";
}

}  // namespace

FakeAccountCloud::~FakeAccountCloud() {
  for (const auto& [method, path] : served_) cloud_.off(method, path);
}

void FakeAccountCloud::serve(const std::string& method, const std::string& path, FakeCloud::Handler handler) {
  served_.emplace_back(method, path);
  cloud_.on(method, path, std::move(handler));
}

// The cloud is kept by reference and used again in the destructor, so it has to outlive this
// object.
FakeAccountCloud::FakeAccountCloud(FakeCloud& cloud) : cloud_(cloud) {
  std::string error;
  store_ = service::ServiceStore::open(":memory:", error);
  if (!store_) throw std::runtime_error("the fake account cloud's store: " + error);
  service::AccountProtocol::Options options;
  options.cost = service::PasswordHash::Cost::minimal;
  options.makeCode = [] { return std::string(kCode); };
  options.makeCookie = [](const std::string& uMid) { return cookieOf(uMid); };
  options.notificationHost = [&cloud] { return cloud.baseUrl(); };
  protocol_ = std::make_unique<service::AccountProtocol>(*store_, std::move(options));

  // The service's routes, the sign-in replies with the group membership the test set.
  for (const auto& [method, path] : service::AccountProtocol::routes()) {
    // These three get handlers of their own below.
    if (path == "api/wechat/oauth/login" || path == "api/google/app/login" || path == "api/contantus") continue;
    const bool login = path == "api/email/app/login";
    const bool info = path == "api/user/info";
    serve(method, path, [this, login, info](const FakeRequest& r) {
      FakeReply reply = protocol_->handle(r).value_or(FakeReply::failure(404, "no such endpoint", 404));
      return login || info ? withGroup(std::move(reply), info) : reply;
    });
  }
  // The browser sign-in's exchange: a code the relay delivered signs in once.
  for (const auto& [path, member] : {std::pair{"api/wechat/oauth/login", "code"},
                                     std::pair{"api/google/app/login", "idtoken"}}) {
    serve("POST", path, [this, member = std::string(member)](const FakeRequest& r) {
      std::string email;
      {
        // The lock ends with this block because withGroup() takes mutex_ again, and locking a
        // std::mutex twice on one thread is undefined. The e-mail is copied out before the erase
        // drops its entry.
        std::lock_guard lock(mutex_);
        const auto it = relayCodes_.find(text(r.json(), member.c_str()));
        if (it == relayCodes_.end()) return FakeReply::failure(10006, "unknown or used code");
        email = it->second;
        relayCodes_.erase(it);  // one exchange per code
      }
      const auto row = protocol_->account(email);
      return withGroup(row ? protocol_->signIn(row->mid) : FakeReply::failure(10006, "unknown account"), false);
    });
  }
  serve("GET", "api/contantus", [this](const FakeRequest&) {
    std::lock_guard lock(mutex_);
    Json record = {{"qqwindow", ""}, {"qqwindowkey", ""}, {"qqmacos", ""}, {"qqmacoskey", ""}};
    if (contactEmail_) record["email"] = *contactEmail_;
    return FakeReply::envelope(record);
  });
  serve("GET", "api/wechat/gongzhonghao/app/qrcode", [this](const FakeRequest& r) {
    const auto uMid = protocol_->accountOf(r.header("cookie").value_or(""));
    if (!uMid) return FakeReply::text("unknown cookie", "text/plain", 403);
    return FakeReply::text(qrPng(*uMid), "image/png");
  });
  // A relay is ready as soon as it opens: the service answers with its key.
  cloud_.onWsOpen([](const std::vector<std::pair<std::string, std::string>>& query) -> std::string {
    std::string ac;
    std::string cid;
    for (const auto& [name, value] : query) {
      if (name == "ac") ac = value;
      if (name == "cid") cid = value;
    }
    if (ac != "login" || cid.empty()) return "";
    return Json{{"type", "loginready"}, {"data", cid}}.dump();
  });
}

FakeReply FakeAccountCloud::withGroup(FakeReply reply, bool info) const {
  // Parsing without exceptions turns a body that is not JSON into a discarded value, which fails
  // the object test and leaves the reply as it was.
  Json envelope = Json::parse(reply.body, nullptr, false);
  if (!envelope.is_object() || !envelope.contains("vdata") || !envelope["vdata"].is_object()) return reply;
  Json& payload = info ? envelope["vdata"]["info"] : envelope["vdata"];
  if (!payload.is_object()) return reply;
  std::lock_guard lock(mutex_);
  const auto it = groups_.find(text(payload, "u_mid"));
  // An account without an entry still gets the fields, as empty strings and false.
  const Group group = it != groups_.end() ? it->second : Group{};
  payload["user_type"] = group.userType;
  if (!info) {
    payload["group_id"] = group.groupId;
    payload["group_admin"] = group.groupAdmin;
  }
  FakeReply out = FakeReply::json(envelope);
  out.status = reply.status;
  return out;
}

FakeAccountCloud::User FakeAccountCloud::addAccount(const std::string& email, const std::string& password,
                                                    const std::string& uMid) {
  std::optional<std::string> mid;
  // For a known address only the password changes; the uMid argument is ignored.
  if (protocol_->account(email)) {
    (void)protocol_->setPassword(email, password);
  } else {
    mid = protocol_->addAccount(email, password, uMid);
  }
  // The row is read back because it holds the id made when uMid was empty, and its absence is how
  // a failed add shows.
  const auto row = protocol_->account(email);
  if (!row) throw std::runtime_error("the fake account cloud could not add " + email);
  (void)protocol_->addSession(cookieOf(row->mid), row->mid);
  std::lock_guard lock(mutex_);
  return *userOf(*row);
}

void FakeAccountCloud::editAccount(const std::string& email, const std::function<void(User&)>& edit) {
  const auto row = protocol_->account(email);
  if (!row) return;
  User user;
  {
    std::lock_guard lock(mutex_);
    user = *userOf(*row);
    // Runs under mutex_, so an edit that calls account() or another locking method of this object
    // would deadlock. Of its changes, only the nickname and the group fields are stored; a new
    // email or uMid is dropped.
    edit(user);
    groups_[row->mid] = Group{user.userType, user.groupId, user.groupAdmin};
  }
  if (user.nickname != row->nickname) {
    // This call goes straight to the store, so it takes the store's own mutex, after mutex_ has
    // been released.
    std::lock_guard lock(store_->mutex());
    (void)store_->setNickname(row->mid, user.nickname);
  }
}

std::optional<FakeAccountCloud::User> FakeAccountCloud::account(const std::string& email) const {
  const auto row = protocol_->account(email);
  if (!row) return std::nullopt;
  std::lock_guard lock(mutex_);
  return userOf(*row);
}

// The result always holds a value, which is why callers dereference it unchecked; without a group
// entry the membership fields keep their defaults.
std::optional<FakeAccountCloud::User> FakeAccountCloud::userOf(const service::ServiceStore::AccountRow& row) const {
  User user;
  user.email = row.email;
  user.nickname = row.nickname;
  user.uMid = row.mid;
  if (const auto it = groups_.find(row.mid); it != groups_.end()) {
    user.userType = it->second.userType;
    user.groupId = it->second.groupId;
    user.groupAdmin = it->second.groupAdmin;
  }
  return user;
}

bool FakeAccountCloud::passwordIs(const std::string& email, const std::string& password) const {
  return protocol_->passwordMatches(email, password);
}

void FakeAccountCloud::setContactEmail(std::optional<std::string> email) {
  std::lock_guard lock(mutex_);
  contactEmail_ = std::move(email);
}

std::string FakeAccountCloud::qrPng(const std::string& uMid) {
  // 21 x 21 modules like a small QR code, the pattern drawn from the account's id.
  constexpr int kSide = 21;
  constexpr int kScale = 4;
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, kSide * kScale, kSide * kScale);
  // The hash depends on the id alone, so a repeat call draws the same picture.
  const guint32 seed = g_str_hash(uMid.c_str());
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  for (int y = 0; y < kSide * kScale; ++y) {
    for (int x = 0; x < kSide * kScale; ++x) {
      const int mx = x / kScale;
      const int my = y / kScale;
      const bool finder = (mx < 7 && my < 7) || (mx >= kSide - 7 && my < 7) || (mx < 7 && my >= kSide - 7);
      // Outside the corners a module shows one bit of the seed, and % 31 keeps the shift between 0
      // and 30. Module (10, 10) gives 70 + 130 = 200, so bit 14.
      const bool dark = finder ? (mx % 6 == 0 || my % 6 == 0 || (mx % 7 >= 2 && mx % 7 <= 4 && my % 7 >= 2 &&
                                                                  my % 7 <= 4))
                               : ((seed >> ((mx * 7 + my * 13) % 31)) & 1U) != 0;
      // Rows may be padded, so the row offset uses the stride and not 3 bytes times the width.
      guchar* p = pixels + y * stride + x * 3;
      p[0] = p[1] = p[2] = dark ? 0 : 255;
    }
  }
  gchar* buffer = nullptr;
  gsize size = 0;
  gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr);
  std::string png(buffer, size);
  g_free(buffer);
  g_object_unref(pixbuf);
  return png;
}

// Built from the id alone, so the session addAccount() stores matches the cookie a later sign-in
// hands out. For mid-1 it is sid=mid-1-session; uid=mid-1.
std::string FakeAccountCloud::cookieOf(const std::string& uMid) { return "sid=" + uMid + "-session; uid=" + uMid; }

std::string FakeAccountCloud::issueRelayLogin(const std::string& cid, const std::string& type,
                                              const std::string& email, std::size_t* sent) {
  // The exchange refuses an address without an account, so one is made first.
  if (!protocol_->account(email)) (void)protocol_->addAccount(email, "");
  std::string code;
  {
    std::lock_guard lock(mutex_);
    std::random_device random;
    code = "code-" + std::to_string(random());
    // Stored before the notice is sent, since a client may return the code at once.
    relayCodes_[code] = email;
  }
  const std::size_t count =
      cloud_.wsSend(Json{{"type", "login"}, {"data", {{"type", type}, {"code", code}}}}.dump(), "cid", cid);
  if (sent != nullptr) *sent = count;
  return code;
}

}  // namespace moravin::test
