// Reading a libsoup server message into a Request and sending a Reply back: shared by
// the local service's server and the test fake's, so both see requests the same way.
#pragma once

#include <libsoup/soup.h>

#include <string>
#include <utility>
#include <vector>

#include "service/cloud_message.h"

namespace moravin::service {

// The request of `msg`; `path` is the raw (still percent-encoded) path the server handed
// over. The body is the one libsoup gathered; none when the server turned that off to
// keep the body itself.
[[nodiscard]] Request requestOf(SoupServerMessage* msg, const char* path);
// The path of `msg`, decoded, without the leading "/" (as it came when it is not valid
// percent-encoding).
[[nodiscard]] std::string decodedPath(SoupServerMessage* msg);
// "a=1&b=%20" -> {("a","1"), ("b"," ")}; nullptr -> nothing.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> parseQuery(const char* query);
void respond(SoupServerMessage* msg, const Reply& reply);

}  // namespace moravin::service
