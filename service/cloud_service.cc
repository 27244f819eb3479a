#include "service/cloud_service.h"

#include <exception>

namespace moravin::service {

CloudService::CloudService(ServiceStore& store, AccountProtocol::Options options)
    : accounts_(store, std::move(options)), sync_(store) {}

Reply CloudService::handle(const Request& request) {
  if (request.body.size() > kMaxBody) return Reply::failure(errorid::kTooLarge, "the body is too large", 413);
  try {
    if (auto reply = accounts_.handle(request)) return std::move(*reply);
    if (auto reply = sync_.handle(request)) return std::move(*reply);
  } catch (const std::exception& e) {
    // Nothing a client sends may end the service: out of memory, a library's surprise.
    return Reply::failure(errorid::kServerError, "the service failed", 500);
  }
  return Reply::failure(errorid::kNoSuchPath, "no such endpoint", 404);
}

}  // namespace moravin::service
