#include "utils/wire_text/upload_digest.h"

#include <glib.h>

namespace moravin {

std::string UploadDigest::of(const nlohmann::ordered_json& record) {
  // In key order: the service may store the members of a version in another order than
  // they came (a merged version keeps the current one's).
  nlohmann::json sorted(record);
  if (sorted.is_object()) {
    // What the service sets on storing: a day's server time, a note's and its server id.
    for (const char* serverMember : {"nSTime", "last_time", "s_id"}) {
      sorted.erase(serverMember);
    }
  }
  // Bytes that are not UTF-8 (which no parsed text holds) are replaced, not thrown at.
  const std::string text = sorted.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  gchar* hex = g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(text.data()),
                                           text.size());
  std::string out(hex);
  g_free(hex);
  return out;
}

}  // namespace moravin
