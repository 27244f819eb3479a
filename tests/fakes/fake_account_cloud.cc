#include "fakes/fake_account_cloud.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>

#include <random>

namespace moravin::test {
namespace {

using Json = nlohmann::ordered_json;

FakeReply failure(std::int64_t errorid, const std::string& errordesc) {
  return FakeReply::envelope(nullptr, 0, errorid, errordesc);
}

std::string text(const Json& body, const char* key) {
  return body.is_object() && body.contains(key) && body[key].is_string() ? body[key].get<std::string>() : "";
}

std::string base64(const std::string& plain) {
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(plain.data()), plain.size());
  std::string out(encoded);
  g_free(encoded);
  return out;
}

}  // namespace

FakeAccountCloud::~FakeAccountCloud() {
  for (const auto& [method, path] : served_) cloud_.off(method, path);
}

void FakeAccountCloud::serve(const std::string& method, const std::string& path, FakeCloud::Handler handler) {
  served_.emplace_back(method, path);
  cloud_.on(method, path, std::move(handler));
}

FakeAccountCloud::FakeAccountCloud(FakeCloud& cloud) : cloud_(cloud) {
  // Verification codes: registration only for a new address, reset only for a known one.
  for (const auto& [path, purpose] : {std::pair{"api/email/app/register/code", "regist"},
                                      std::pair{"api/email/app/retrievepwd/code", "reset"}}) {
    serve("GET", path, [this, purpose = std::string(purpose)](const FakeRequest& r) {
      const std::string email = r.queryValue("email").value_or("");
      std::lock_guard lock(mutex_);
      const bool known = users_.count(email) > 0;
      if (purpose == "regist" && known) return failure(10001, "the address is registered already");
      if (purpose == "reset" && !known) return failure(10002, "no account with this address");
      codes_[{purpose, email}] = true;
      return FakeReply::envelope(Json::object());
    });
  }
  serve("POST", "api/email/app/register", [this](const FakeRequest& r) {
    const Json body = r.json();
    const std::string email = text(body, "email");
    std::lock_guard lock(mutex_);
    if (!codes_.count({"regist", email}) || text(body, "verifycode") != kCode) return failure(10003, "wrong code");
    if (users_.count(email)) return failure(10001, "the address is registered already");
    User& user = users_[email];
    user.email = email;
    user.password = text(body, "password");
    user.nickname = text(body, "nickname");
    user.uMid = "mid-" + std::to_string(nextMid_++);
    codes_.erase({"regist", email});
    return FakeReply::envelope(Json::object());
  });
  serve("POST", "api/email/app/retrievepwd", [this](const FakeRequest& r) {
    const Json body = r.json();
    const std::string email = text(body, "username");
    std::lock_guard lock(mutex_);
    if (!codes_.count({"reset", email}) || text(body, "verifycode") != kCode) return failure(10003, "wrong code");
    if (text(body, "newpassword") != text(body, "newpassword2")) return failure(10004, "passwords differ");
    users_[email].password = text(body, "newpassword");
    codes_.erase({"reset", email});
    return FakeReply::envelope(Json::object());
  });
  serve("POST", "api/email/app/login", [this](const FakeRequest& r) {
    const Json body = r.json();
    std::lock_guard lock(mutex_);
    const auto it = users_.find(text(body, "username"));
    if (it == users_.end() || it->second.password != text(body, "password")) {
      return failure(10005, "wrong address or password");
    }
    return signedIn(it->second);
  });
  for (const auto& [path, member] : {std::pair{"api/wechat/oauth/login", "code"},
                                     std::pair{"api/google/app/login", "idtoken"}}) {
    serve("POST", path, [this, member = std::string(member)](const FakeRequest& r) {
      std::lock_guard lock(mutex_);
      const auto it = relayCodes_.find(text(r.json(), member.c_str()));
      if (it == relayCodes_.end()) return failure(10006, "unknown or used code");
      const std::string email = it->second;
      relayCodes_.erase(it);  // one exchange per code
      return signedIn(users_.at(email));
    });
  }
  serve("GET", "api/user/info", [this](const FakeRequest& r) {
    std::lock_guard lock(mutex_);
    const User* user = byCookie(r.header("cookie").value_or(""));
    if (user == nullptr) return FakeReply::envelope(nullptr, 0, -1002, "token invalid");
    return FakeReply::envelope(
        {{"info", {{"u_mid", user->uMid}, {"u_nickname", user->nickname}, {"user_type", user->userType}}}});
  });
  // The account pages: bound methods (the e-mail), nickname, the devices signed in (this
  // one) and the sign-out, each for a signed-in cookie.
  auto signedInUser = [this](const FakeRequest& r) { return byCookie(r.header("cookie").value_or("")); };
  serve("GET", "api/users/account/info", [this, signedInUser](const FakeRequest& r) {
    std::lock_guard lock(mutex_);
    const User* user = signedInUser(r);
    if (user == nullptr) return FakeReply::envelope(nullptr, 0, -1002, "token invalid");
    return FakeReply::envelope({{"users", Json::array({{{"id", 1}, {"type", 1}, {"login_id", user->email}}})}});
  });
  serve("POST", "api/users/account/change/nickname", [this, signedInUser](const FakeRequest& r) {
    std::lock_guard lock(mutex_);
    const User* user = signedInUser(r);
    if (user == nullptr) return FakeReply::envelope(nullptr, 0, -1002, "token invalid");
    users_[user->email].nickname = text(r.json(), "nickname");
    return FakeReply::envelope(Json::object());
  });
  serve("GET", "api/user/online", [this, signedInUser](const FakeRequest& r) {
    std::lock_guard lock(mutex_);
    const User* user = signedInUser(r);
    if (user == nullptr) return FakeReply::envelope(nullptr, 0, -1002, "token invalid");
    return FakeReply::envelope(Json::array({{{"pcname", "This desk"},
                                             {"uuid", user->uMid},
                                             {"os", "Debian GNU/Linux"},
                                             {"clientip", "127.0.0.1"},
                                             {"serverip", "s1"}}}));
  });
  serve("GET", "api/users/account/logout", [](const FakeRequest&) { return FakeReply::envelope(Json::object()); });
  serve("GET", "api/contantus", [this](const FakeRequest&) {
    std::lock_guard lock(mutex_);
    Json record = {{"qqwindow", ""}, {"qqwindowkey", ""}, {"qqmacos", ""}, {"qqmacoskey", ""}};
    if (contactEmail_) record["email"] = *contactEmail_;
    return FakeReply::envelope(record);
  });
  serve("GET", "api/wechat/gongzhonghao/app/qrcode", [this](const FakeRequest& r) {
    std::lock_guard lock(mutex_);
    const User* user = byCookie(r.header("cookie").value_or(""));
    if (user == nullptr) return FakeReply::text("unknown cookie", "text/plain", 403);
    return FakeReply::text(qrPng(user->uMid), "image/png");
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

FakeAccountCloud::User FakeAccountCloud::addAccount(const std::string& email, const std::string& password,
                                                    const std::string& uMid) {
  std::lock_guard lock(mutex_);
  User& user = users_[email];
  user.email = email;
  user.password = password;
  if (!uMid.empty()) user.uMid = uMid;
  if (user.uMid.empty()) user.uMid = "mid-" + std::to_string(nextMid_++);
  return user;
}

void FakeAccountCloud::editAccount(const std::string& email, const std::function<void(User&)>& edit) {
  std::lock_guard lock(mutex_);
  if (auto it = users_.find(email); it != users_.end()) edit(it->second);
}

std::optional<FakeAccountCloud::User> FakeAccountCloud::account(const std::string& email) const {
  std::lock_guard lock(mutex_);
  const auto it = users_.find(email);
  if (it == users_.end()) return std::nullopt;
  return it->second;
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
  const guint32 seed = g_str_hash(uMid.c_str());
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  for (int y = 0; y < kSide * kScale; ++y) {
    for (int x = 0; x < kSide * kScale; ++x) {
      const int mx = x / kScale;
      const int my = y / kScale;
      const bool finder = (mx < 7 && my < 7) || (mx >= kSide - 7 && my < 7) || (mx < 7 && my >= kSide - 7);
      const bool dark = finder ? (mx % 6 == 0 || my % 6 == 0 || (mx % 7 >= 2 && mx % 7 <= 4 && my % 7 >= 2 &&
                                                                  my % 7 <= 4))
                               : ((seed >> ((mx * 7 + my * 13) % 31)) & 1U) != 0;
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

std::string FakeAccountCloud::cookieOf(const std::string& uMid) { return "sid=" + uMid + "-session; uid=" + uMid; }

std::string FakeAccountCloud::issueRelayLogin(const std::string& cid, const std::string& type,
                                              const std::string& email, std::size_t* sent) {
  std::string code;
  {
    std::lock_guard lock(mutex_);
    if (!users_.count(email)) {
      User& user = users_[email];
      user.email = email;
      user.uMid = "mid-" + std::to_string(nextMid_++);
    }
    std::random_device random;
    code = "code-" + std::to_string(random());
    relayCodes_[code] = email;
  }
  const std::size_t count =
      cloud_.wsSend(Json{{"type", "login"}, {"data", {{"type", type}, {"code", code}}}}.dump(), "cid", cid);
  if (sent != nullptr) *sent = count;
  return code;
}

FakeReply FakeAccountCloud::signedIn(const User& user) const {
  Json account = {{"u_mid", user.uMid},
                  {"u_name", user.email},
                  {"u_fullname", user.email},
                  {"u_nickname", user.nickname},
                  {"u_type", 1},
                  {"u_avatar", ""},
                  {"cookie", base64(cookieOf(user.uMid))},
                  {"notification_host", cloud_.baseUrl()},
                  {"group_id", user.groupId},
                  {"group_admin", user.groupAdmin},
                  {"user_type", user.userType}};
  return FakeReply::envelope(account);
}

const FakeAccountCloud::User* FakeAccountCloud::byCookie(const std::string& cookie) const {
  for (const auto& [email, user] : users_) {
    if (cookieOf(user.uMid) == cookie) return &user;
  }
  return nullptr;
}

}  // namespace moravin::test
