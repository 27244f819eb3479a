/*
 * Picks the envelope for a failure by a chain of tests where the first match returns; the named
 * cases share errorid 0 and differ only in their translated text, which isNotFound later compares.
 */
#include "net/http/failure_mapper.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "res/language/language_service.h"

namespace moravin {
namespace {

// Lowercases its own copy; the unsigned char parameter keeps bytes above 127 valid for tolower.
bool containsSocket(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text.find("socket") != std::string::npos;
}

}  // namespace

BaseEntity FailureMapper::fromApiException(const ApiException& failure) {
  // Order matters: a 404 wins over everything, a message naming a socket over a 500.
  if (failure.status == 404) return BaseEntity::failure(0, LanguageService::tr("urlNotFound"));
  if (failure.kind == ApiException::Kind::socket || containsSocket(failure.message)) {
    return BaseEntity::failure(0, LanguageService::tr("noInternetConnection"));
  }
  if (failure.status == 500) return BaseEntity::failure(0, LanguageService::tr("serverError"));
  if (failure.status == 413) return BaseEntity::failure(0, LanguageService::tr("requestTooLarge"));
  if (failure.kind == ApiException::Kind::timeout) {
    return BaseEntity::failure(0, LanguageService::tr("serverNotResponding"));
  }
  // A 502 that matched nothing above gives errorid 502; a failure without a status gives 0.
  return BaseEntity::failure(failure.status.value_or(0), failure.toString());
}

BaseEntity FailureMapper::fromUnexpected(const std::exception& error) { return BaseEntity::failure(0, error.what()); }

// Needs the text as well, since other failures also carry errorid 0.
bool FailureMapper::isNotFound(std::int64_t errorid, const std::string& errordesc) {
  return errorid == 0 && errordesc == LanguageService::tr("urlNotFound");
}

}  // namespace moravin
