// Writes a signed-in e-mail account into the key-value store of a documents folder, the
// cookie as a member of the stored text as an older store kept it (the program moves it
// to the keyring, or keeps it in memory for the run when there is none):
//   seed_account <documents dir> <u_mid> <e-mail> <cookie> <notification host>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "services/auth/account.h"
#include "storage/shared_pref/shared_pref.h"

int main(int argc, char** argv) {
  using namespace moravin;
  if (argc != 6) {
    std::fprintf(stderr, "usage: seed_account <documents dir> <u_mid> <e-mail> <cookie> <notification host>\n");
    return 2;
  }
  Account account;
  account.uMid = argv[2];
  account.email = argv[3];
  account.uName = argv[3];
  account.uFullname = argv[3];
  account.loginType = 1;
  account.notificationHost = argv[5];
  nlohmann::ordered_json stored = account.toJson();
  stored["cookie"] = argv[4];
  std::string error;
  bool ok = SharedPref::initAt(argv[1], error);
  if (ok) SharedPref::setCurrentAccount(stored.dump());
  ok = ok && SharedPref::flush();
  if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
  return ok ? 0 : 1;
}
