#include "services/launch/launch_values.h"

#include "net/package_info.h"
#include "res/language/language_service.h"
#include "utils/device_util/device_util.h"

namespace moravin {

std::int64_t LaunchValues::nowSeconds(const Clock& clock) {
  const std::int64_t micros = clock.now().microsecondsSinceEpoch();
  // Floor, so a time just before the epoch is not rounded up into it.
  return micros >= 0 ? micros / 1'000'000 : -((-micros + 999'999) / 1'000'000);
}

LaunchValues LaunchValues::gather(const Clock& clock, const std::string& channel) {
  LaunchValues v;
  v.deviceId = DeviceUtil::getDeviceId();
  v.channel = channel;
  v.version = PackageInfo::versionWithBuild();
  v.language = LanguageService::getInstance().getZQLanguageCode();
  v.system = DeviceUtil::getSystemVersion();
  v.time = nowSeconds(clock);
  return v;
}

}  // namespace moravin
