// What names an upload of a day or a note: the SHA-256 (hex) of its members in key
// order, without those the cloud service writes itself when it stores one (the server
// time, a note's server id). An upload and the version the service stored
// of it have the same digest, so a device that never heard whether an upload was stored
// can name it by this, and the service tell its version among the kept ones. The
// device and the service compute it here, alike. Pure; any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace moravin {

class UploadDigest final {
 public:
  UploadDigest() = delete;

  // `record`: an upload's record or a stored version's body (anything else gives the
  // digest of what it is, which names no upload).
  [[nodiscard]] static std::string of(const nlohmann::ordered_json& record);
};

}  // namespace moravin
