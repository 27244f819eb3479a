// Facts about this machine that the cloud service is told: platform word, display
// name, system version, a stable device id. Answers are computed once per run and
// kept; the file locations are injectable for tests. Any thread (guarded).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace moravin {

class DeviceUtil final {
 public:
  // Where the facts come from. An empty storedIdFile means
  // "<documents dir>/Moravin/device_id", the folder of the key-value store.
  struct Sources {
    std::vector<std::string> osReleaseFiles{"/etc/os-release", "/usr/lib/os-release"};
    std::string lsbReleaseFile{"/etc/lsb-release"};
    std::string machineIdFile{"/etc/machine-id"};
    std::string storedIdFile;
  };

  DeviceUtil() = delete;

  // Replaces the sources and forgets every cached answer (tests only).
  static void setSources(Sources sources);

  [[nodiscard]] static std::string getPlatform();  // "linux"
  // The platform name in lower case, as the service's "src" and "client" fields take it.
  [[nodiscard]] static std::string getPlatformLowerCase();
  // PRETTY_NAME of os-release, else DISTRIB_DESCRIPTION of lsb-release, else "Linux".
  [[nodiscard]] static std::string getDeviceName();
  [[nodiscard]] static std::string getSystemVersion();  // the same display name
  // 32 lower-case hex digits: an application-specific keyed hash of the machine id,
  // never the raw id; without a readable machine id, a random id made once and stored.
  [[nodiscard]] static std::string getDeviceId();
  [[nodiscard]] static std::string getAndriodBrand();  // "" on this platform
  [[nodiscard]] static std::string getDeviceModel();   // "unknown"
  // Whether the shorter side of the window's logical size is at least 600; decided
  // by the first call and kept for the rest of the run.
  [[nodiscard]] static bool isTablet(double logicalWidth, double logicalHeight);

  // The application-specific id derived from a machine id text (HMAC-SHA256 keyed
  // with the application key, first 128 bits as hex). Exposed for tests.
  [[nodiscard]] static std::string appSpecificId(std::string_view machineId);
};

}  // namespace moravin
