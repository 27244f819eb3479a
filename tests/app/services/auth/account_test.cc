/*
 * The account, group, sub-account and bind records are read from server replies and from stored
 * text, and written back to the stored form. Replies carry cookies in Base64, and an undecodable
 * one fails the whole record; the stored reader takes a cookie as plain text and replaces values
 * of the wrong type with defaults. The stored form leaves cookies out, so a round trip is equal
 * only after the cookie has been put back by hand.
 */
#include "services/auth/account.h"

#include <gtest/gtest.h>

#include "services/auth/account_group.h"
#include "services/auth/sub_account.h"
#include "services/auth/user_bind.h"

namespace moravin {
namespace {

using nlohmann::json;

TEST(Account, ReadsSignInReplyWithBase64Cookie) {
  const json reply = {{"u_mid", "m1"},           {"u_name", "oauth:google:1234"}, {"u_fullname", "Ann Lee"},
                      {"u_nickname", "ann"},     {"u_type", 2},                  {"u_avatar", "https://a/x.png"},
                      {"cookie", "cWVsc3luY3Nydj0xMjsgc2lkPWErYi9j"},          {"notification_host", "https://ws.example"},
                      {"group_id", "g7"},        {"group_admin", true},          {"is_wechatsub", true},
                      {"user_type", "sub_share"}, {"email", "ignored@x"},        {"login_type", 3}};
  // The e-mail and login type in the reply are deliberately not empty, to show that the reader
  // leaves them alone.
  const auto account = Account::fromJson(reply);
  ASSERT_TRUE(account);
  EXPECT_EQ(account->cookie, "qelsyncsrv=12; sid=a+b/c");
  EXPECT_TRUE(account->isSignedIn());
  EXPECT_EQ(account->uMid, "m1");
  EXPECT_EQ(account->uType, 2);
  EXPECT_TRUE(account->groupAdmin);
  EXPECT_EQ(account->userType, "sub_share");
  // The sign-in page sets these itself.
  EXPECT_EQ(account->email, "");
  EXPECT_EQ(account->loginType, 0);
}

TEST(Account, ReplyWithoutCookieIsNotSignedInAndBadBase64IsUnreadable) {
  // A missing cookie is still a readable reply: the account exists with an empty cookie and counts
  // as not signed in. Only a cookie that is present but undecodable gives no account.
  const auto noCookie = Account::fromJson(json{{"u_mid", "m1"}});
  ASSERT_TRUE(noCookie);
  EXPECT_EQ(noCookie->cookie, "");
  EXPECT_FALSE(noCookie->isSignedIn());
  EXPECT_FALSE(Account::fromJson(json{{"cookie", "not base64!"}}).has_value());
}

TEST(Account, LocalFormHasFixedKeyOrderAndNeverTheCookie) {
  Account a;
  a.email = "a@b.c";
  a.loginType = 1;
  a.uMid = "m1";
  a.cookie = "sid=secret";
  a.userType = "normal";
  a.bindList = {UserBind{1, 1, "a@b.c"}};
  const auto local = a.toJson();
  std::vector<std::string> keys;
  // Keys are collected in the order they are written, so this fixes the order as well as the set.
  // The bind list is filled above and must not show up among them.
  for (const auto& item : local.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"email", "login_type", "u_mid", "u_name", "u_fullname", "u_nickname",
                                            "u_type", "u_avatar", "notification_host", "group_id", "group_admin",
                                            "is_wechatsub", "user_type"}));
  // Searching the whole text finds the cookie value under whatever key it might be written.
  EXPECT_EQ(local.dump().find("secret"), std::string::npos);

  Account back = Account::fromLocalJson(json::parse(local.dump()));
  EXPECT_EQ(back.cookie, "");
  // The cookie and bind list are not in the stored form, so they are copied over before the
  // accounts can compare equal.
  back.cookie = a.cookie;
  back.bindList = a.bindList;
  EXPECT_EQ(back, a);
}

TEST(Account, LocalFormIsTolerantAndStillReadsAnOldCookie) {
  // A number for the e-mail, text for the login type and text for the flag all fall back to
  // defaults. The 3.0 is accepted as 3 because it is a number.
  const json stored = {{"email", 5}, {"login_type", "1"}, {"u_type", 3.0}, {"group_admin", "yes"},
                       {"cookie", "sid=old"}};
  const Account a = Account::fromLocalJson(stored);
  EXPECT_EQ(a.email, "");
  EXPECT_EQ(a.loginType, 0);
  EXPECT_EQ(a.uType, 3);
  EXPECT_FALSE(a.groupAdmin);
  EXPECT_EQ(a.cookie, "sid=old");
  EXPECT_EQ(Account::fromLocalJson(json::array()), Account{});
}

TEST(Account, CookieValue) {
  Account a;
  // Splitting at semicolons and then at equals signs gives the cases: the name is trimmed, so "
  // qelsyncsrv " matches, but the value is not, so uid gives "7 " with its space. A part without
  // an equals sign is skipped, and an empty value is found as empty text instead of nullopt.
  a.cookie = " qelsyncsrv =12;sid=a=b; uid=7 ;bad;uid=8;empty=";
  EXPECT_EQ(a.cookieValue("qelsyncsrv"), std::optional<std::string>("12"));
  EXPECT_EQ(a.cookieValue("uid"), std::optional<std::string>("7 ")) << "first match, value untrimmed";
  EXPECT_EQ(a.cookieValue("sid"), std::nullopt) << "three parts are skipped";
  EXPECT_EQ(a.cookieValue("bad"), std::nullopt);
  EXPECT_EQ(a.cookieValue("empty"), std::optional<std::string>(""));
  EXPECT_EQ(a.cookieValue("missing"), std::nullopt);
  EXPECT_EQ(Account{}.cookieValue("sid"), std::nullopt);
}

TEST(Account, AccountTextByLoginType) {
  struct Case {
    int loginType;
    const char* expected;
  };
  Account a;
  a.email = "a@b.c";
  a.uFullname = "Ann";
  // Type 1 shows the e-mail and type 2 the full name. Types 3 and 4 show what follows the provider
  // in the user name, so oauth:google:1234 gives 1234. Other numbers give empty text.
  for (const auto& c : {Case{1, "a@b.c"}, Case{2, "Ann"}, Case{3, "1234"}, Case{4, "0001.abc"}, Case{0, ""},
                        Case{9, ""}}) {
    SCOPED_TRACE(c.loginType);
    a.loginType = c.loginType;
    a.uName = c.loginType == 4 ? "oauth:apple:0001.abc" : "oauth:google:1234";
    EXPECT_EQ(a.getAccountText(), c.expected);
  }
}

// Texts below are the English table's (the tests run without a stored language in
// the C locale).
TEST(Account, TranslatedLoginTypeAndFullName) {
  Account a;
  const std::pair<int, const char*> types[] = {{1, "Email Login"}, {2, "Wechat Login"}, {3, "Google Login"},
                                               {4, "Apple Login"},  {0, "Unknown"},      {7, "Unknown"}};
  for (const auto& [type, text] : types) {
    a.loginType = type;
    EXPECT_EQ(a.getLoginTypeText(), text) << type;
  }
  // The login type is still 7 from the loop above, so the relay address is recognised by its
  // domain alone, in either letter case.
  for (const auto& [fullName, shown] : std::vector<std::pair<std::string, std::string>>{
           {"x7k2@privaterelay.appleid.com", "Apple Login"},
           {"X7K2@PrivateRelay.AppleID.com", "Apple Login"},
           {"Ann Lee", "Ann Lee"},
           {"", ""}}) {
    a.uFullname = fullName;
    EXPECT_EQ(a.getFullName(), shown) << fullName;
  }
}

TEST(AccountGroup, WireCookieIsDecodedAndStoredFormLeavesItOut) {
  const json reply = {{"group_id", "g1"},      {"admin_umid", "adm"}, {"group_nickname", "nick"},
                      {"group_name", "Team"},  {"group_cookie", "c2lkPWdyb3Vw"}, {"group_type", 2}};
  const auto group = AccountGroup::fromJson(reply);
  ASSERT_TRUE(group);
  EXPECT_EQ(group->groupCookie, "sid=group");
  EXPECT_EQ(group->adminUmid, "adm");
  EXPECT_EQ(group->groupType, 2);

  const auto stored = group->toJson();
  // Comparing the dumped text fixes the key order too, and shows that no group_cookie key is
  // written.
  EXPECT_EQ(stored.dump(),
            R"({"group_id":"g1","admin_umid":"adm","group_nickname":"nick","group_name":"Team","group_type":2})");
  AccountGroup back = AccountGroup::fromLocalJson(json::parse(stored.dump()));
  back.groupCookie = group->groupCookie;
  EXPECT_EQ(back, *group);

  EXPECT_FALSE(AccountGroup::fromJson(json{{"group_cookie", "%%%"}}).has_value());
  // The stored reader takes the cookie as it stands, without Base64 decoding.
  EXPECT_EQ(AccountGroup::fromLocalJson(json{{"group_cookie", "sid=old"}}).groupCookie, "sid=old");
}

TEST(SubAccount, StoredListRoundTripAndTolerantReading) {
  const std::vector<SubAccount> list = {{0, "Default", false}, {4, "Work", true}};
  const std::string text = SubAccount::storedText(list);
  EXPECT_EQ(text, R"({"vdata":[{"id":0,"name":"Default","readonly":false},{"id":4,"name":"Work","readonly":true}]})");
  EXPECT_EQ(SubAccount::listFromStoredText(text), list);

  EXPECT_TRUE(SubAccount::listFromStoredText("").empty());
  // Text that does not parse, or whose vdata is not an array, gives an empty list instead of an
  // error.
  EXPECT_TRUE(SubAccount::listFromStoredText("not json").empty());
  EXPECT_TRUE(SubAccount::listFromStoredText(R"({"vdata":{}})").empty());
  // The bare 7 is skipped, and its neighbours are kept with defaults for what they lack: id 0, an
  // empty name, and readonly false.
  const auto partial = SubAccount::listFromStoredText(R"({"vdata":[{"name":"x"},7,{"id":3}]})");
  EXPECT_EQ(partial, (std::vector<SubAccount>{{0, "x", false}, {3, "", false}}));
}

TEST(UserBind, ListReader) {
  // The same tolerance applies here: the entry with only a type gets id 0 and an empty login, and
  // the bare text is dropped. The first entry must survive for the binds[0] check below.
  const auto binds = UserBind::listFromJson(json::parse(R"([{"id":11,"type":1,"login_id":"a@b.c"},{"type":3},"x"])"));
  EXPECT_EQ(binds, (std::vector<UserBind>{{11, 1, "a@b.c"}, {0, 3, ""}}));
  // A default-constructed json is null, which reads as an empty list.
  EXPECT_TRUE(UserBind::listFromJson(json()).empty());
  EXPECT_EQ(binds[0].toJson().dump(), R"({"id":11,"type":1,"login_id":"a@b.c"})");
}

}  // namespace
}  // namespace moravin
