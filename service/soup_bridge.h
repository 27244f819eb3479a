// Reading a libsoup server message into a Request and sending a Reply back: shared by
// the local service's server and the test fake's, so both see requests the same way.
#pragma once

#include <libsoup/soup.h>

#include <cstddef>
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
// Answers of more than this are written a piece of this at a time (respond()).
inline constexpr std::size_t kAnswerPiece = std::size_t{512} << 10;
// Answers `msg` with `reply`, whose body is handed over, not copied. A body larger than
// kAnswerPiece is written a piece at a time, one piece each turn of the loop that writes
// it: no turn copies more than that into the socket, so an answer of tens of megabytes
// keeps no other request waiting.
void respond(SoupServerMessage* msg, Reply reply);

}  // namespace moravin::service
