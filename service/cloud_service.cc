#include "service/cloud_service.h"

#include <cctype>
#include <exception>
#include <string_view>

namespace moravin::service {
namespace {

// What needs the maker's own servers: legal holidays, updates, usage reports, binding
// other sign-ins and the pages behind them; and what this service does not keep yet
// (avatars, the deletion of an account). Answered with one refusal the program shows in
// words, instead of a bare "no such endpoint".
constexpr std::string_view kUnavailablePrefixes[] = {
    "api/holidays/legal", "api/updateinfo/", "api/update/",  "velduna/",
    "api/users/bind",     "api/wechat/",     "api/google/",  "api/groups/",
    "api/users/account/change/avatar",       "api/users/account/delete",
};

bool unavailableHere(const std::string& path) {
  for (const std::string_view prefix : kUnavailablePrefixes) {
    if (path.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

bool nonceText(const std::string& nonce) {
  if (nonce.size() < 32 || nonce.size() > 128) return false;
  for (const char c : nonce) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace

CloudService::CloudService(ServiceStore& store, AccountProtocol::Options options, SyncProtocol::Receipts receipts)
    : accounts_(store, std::move(options)), sync_(store, 1, receipts) {}

Reply CloudService::handle(const Request& request) {
  if (request.body.size() > kMaxBody) return Reply::failure(errorid::kTooLarge, "the body is too large", 413);
  try {
    if (!ownerKey_.empty() && request.method == "GET" && request.path == "local/owner") {
      const std::string nonce = request.queryValue("nonce").value_or("");
      if (!nonceText(nonce)) return Reply::failure(errorid::kBadRequest, "the nonce is not 32 to 128 hex digits", 400);
      return Reply::text(PasswordHash::hmacHex(ownerKey_, nonce + ":" + std::to_string(ownerPort_)),
                         "text/plain; charset=utf-8", 200);
    }
    if (auto reply = accounts_.handle(request)) return std::move(*reply);
    if (auto reply = sync_.handle(request)) return inLanguageOf(request, std::move(*reply));
    if (unavailableHere(request.path)) return inLanguageOf(request, unavailable());
  } catch (const std::exception& e) {
    // Nothing a client sends may end the service: out of memory, a library's surprise.
    return Reply::failure(errorid::kServerError, "the service failed", 500);
  }
  return Reply::failure(errorid::kNoSuchPath, "no such endpoint", 404);
}

}  // namespace moravin::service
